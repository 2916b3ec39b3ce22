#include "platform/thread.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/posix/os_error.h"

namespace morvane::platform {

namespace {

void* thread_main(void* arg) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
  (*body)();
  return nullptr;
}

std::expected<pthread_t, std::string> start(std::function<void()> body, std::size_t stack_bytes) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (stack_bytes > 0) pthread_attr_setstacksize(&attr, stack_bytes);
  auto* heap_body = new std::function<void()>(std::move(body));
  pthread_t tid{};
  int rc = pthread_create(&tid, &attr, thread_main, heap_body);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete heap_body;
    return std::unexpected(posix::os_error(rc).text());
  }
  return tid;
}

}  // namespace

std::expected<void, std::string> spawn_detached(std::function<void()> body, std::size_t stack_bytes) {
  auto tid = start(std::move(body), stack_bytes);
  if (!tid) return std::unexpected(tid.error());
  pthread_detach(*tid);
  return {};
}

std::expected<void, std::string> run_on_thread(std::function<void()> body, std::size_t stack_bytes) {
  auto tid = start(std::move(body), stack_bytes);
  if (!tid) return std::unexpected(tid.error());
  pthread_join(*tid, nullptr);
  return {};
}

void fatal(std::string_view message) {
  std::string line(message);
  line += '\n';
  [[maybe_unused]] auto n = ::write(2, line.data(), line.size());
  std::_Exit(101);
}

void on_interrupt(std::function<void()> handler) {
  // A dedicated thread waits for the signals, so the handler may take locks.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set, handler = std::move(handler)] {
    int sig = 0;
    while (sigwait(&set, &sig) == 0) handler();
  }).detach();
}

}  // namespace morvane::platform

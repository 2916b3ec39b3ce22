// posix backend of platform/thread.h: pthreads with a stack size, sigwait
// for the interrupt (SIGINT, SIGTERM).
#include "platform/thread.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/desktop.h"
#include "platform/stdio.h"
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

void fatal(std::string_view message, FatalBox box) {
  static std::atomic<bool> begun{false};
  if (begun.exchange(true)) {
    for (;;) ::pause();  // the first fatal error ends the process
  }
  error_output_line(message);
  if (!box.caption.empty()) show_error_box(box.caption, box.text);  // the simulation's record
  std::_Exit(101);
}

namespace {

std::atomic<pthread_t> interrupt_waiter{};

// Threads that libraries start while they load (before main) keep the
// signals unblocked; one of them would take the signal's default action and
// end the process. The handler passes the signal on to the waiting thread.
void forward_to_waiter(int sig) { pthread_kill(interrupt_waiter.load(), sig); }

}  // namespace

void on_interrupt(std::function<void()> handler) {
  // A dedicated thread waits for the signals, so the handler may take locks.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread waiter([set, handler = std::move(handler)] {
    int sig = 0;
    while (sigwait(&set, &sig) == 0) handler();
  });
  interrupt_waiter = waiter.native_handle();
  waiter.detach();
  struct sigaction forward {};
  forward.sa_handler = forward_to_waiter;
  sigemptyset(&forward.sa_mask);
  forward.sa_flags = SA_RESTART;
  sigaction(SIGINT, &forward, nullptr);
  sigaction(SIGTERM, &forward, nullptr);
}

}  // namespace morvane::platform

// Threads of platform/thread.h on Win32: CreateThread with a stack size
// (STACK_SIZE_PARAM_IS_A_RESERVATION), WaitForSingleObject to join, the
// fatal exit (the error output, the error box, TerminateProcess), and
// the console's Ctrl-C through SetConsoleCtrlHandler (and the session's end
// through win32/interrupt.h).
#include "platform/thread.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/desktop.h"
#include "platform/stdio.h"
#include "platform/win32/interrupt.h"
#include "platform/win32/os_error.h"
#include "platform/win32/unique_handle.h"

namespace morvane::platform {

namespace {

DWORD WINAPI thread_main(LPVOID arg) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
  (*body)();
  return 0;
}

std::expected<win32::UniqueHandle, std::string> start(std::function<void()> body, std::size_t stack_bytes) {
  auto* heap_body = new std::function<void()>(std::move(body));
  HANDLE h = CreateThread(nullptr, stack_bytes, thread_main, heap_body,
                          stack_bytes > 0 ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0, nullptr);
  if (!h) {
    delete heap_body;
    return std::unexpected(win32::last_os_error().text());
  }
  return win32::UniqueHandle(h);
}

std::function<void()>& interrupt_handler() {
  static std::function<void()> handler;
  return handler;
}

std::atomic<bool>& fatal_begun() {
  static std::atomic<bool> begun{false};
  return begun;
}

std::atomic<bool>& interrupt_ready() {
  static std::atomic<bool> ready{false};
  return ready;
}

BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  // Windows runs this on a thread of its own, so the handler may take locks.
  interrupt_handler()();
  return TRUE;
}

}  // namespace

std::expected<void, std::string> spawn_detached(std::function<void()> body, std::size_t stack_bytes) {
  auto h = start(std::move(body), stack_bytes);
  if (!h) return std::unexpected(h.error());
  return {};  // closing the handle detaches the thread
}

std::expected<void, std::string> run_on_thread(std::function<void()> body, std::size_t stack_bytes) {
  auto h = start(std::move(body), stack_bytes);
  if (!h) return std::unexpected(h.error());
  WaitForSingleObject(h->get(), INFINITE);
  return {};
}

void fatal(std::string_view message, FatalBox box) {
  // One box, for the first fatal error: a second one waits for its end.
  if (fatal_begun().exchange(true)) {
    for (;;) Sleep(INFINITE);
  }
  error_output_line(message);
  if (!box.caption.empty()) show_error_box(box.caption, box.text);
  TerminateProcess(GetCurrentProcess(), 101);
  ExitProcess(101);  // TerminateProcess of the own process does not return
}

void on_interrupt(std::function<void()> handler) {
  static std::once_flag once;
  std::call_once(once, [&] {
    interrupt_handler() = std::move(handler);
    interrupt_ready() = true;
    SetConsoleCtrlHandler(on_console_event, TRUE);
  });
}

namespace win32 {

bool run_interrupt_handler() {
  if (!interrupt_ready()) return false;
  // A thread of its own, as for Ctrl-C. The handler only asks for the end
  // (it posts to the window's thread that waits here), so the wait is short.
  std::thread([] { interrupt_handler()(); }).join();
  return true;
}

bool fatal_end_begun() { return fatal_begun().load(); }

}  // namespace win32

}  // namespace morvane::platform

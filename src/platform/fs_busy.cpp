// The pause of the file layer's busy loop (fs_busy.h).
#include "platform/fs_busy.h"

#include <thread>

namespace morvane::platform::fs_busy {

void sleep_pause(std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }

PauseFn& pause_fn() {
  static PauseFn fn = sleep_pause;
  return fn;
}

}  // namespace morvane::platform::fs_busy

// The warning beep of the Win32 backend against real Win32 (under wine in CI).
#include <gtest/gtest.h>

#include <thread>

#include "platform/desktop.h"

namespace morvane::platform {
namespace {

// The scan workers sound it on their own thread: it must come back without a
// sound device (wine here has none) and from any thread.
TEST(Win32WarningBeep, ReturnsWithoutASoundDeviceOnAnyThread) {
  warning_beep();
  std::thread other([] { warning_beep(); });
  other.join();
  SUCCEED();
}

}  // namespace
}  // namespace morvane::platform

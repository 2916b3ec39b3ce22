// The desktop for a Win32 desktop test, or the test skipped when this machine
// has none to draw on: wine makes no window without an X display
// (scripts/test-windows gives it one).
#pragma once

#include <gtest/gtest.h>

#include "platform/desktop_loop.h"

#define OPEN_DESKTOP_OR_SKIP(name)                 \
  auto name = ::morvane::platform::open_desktop(); \
  if (!name) GTEST_SKIP() << "no desktop: wine makes no window without a display"

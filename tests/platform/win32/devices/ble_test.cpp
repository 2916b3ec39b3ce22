// Bluetooth LE of the Win32 build without a Bluetooth LE stack: the computer
// has no adapter, which the NIIMBOT printer's search and connect report to
// the user as "На компьютере не найден Bluetooth-адаптер".
#include <gtest/gtest.h>

#include "platform/ble.h"

namespace morvane::platform {
namespace {

TEST(Win32Ble, TheComputerReportsNoAdapterRatherThanAFailure) {
  auto adapters = ble_adapters();
  ASSERT_TRUE(adapters) << adapters.error();
  EXPECT_TRUE(adapters->empty());
}

}  // namespace
}  // namespace morvane::platform

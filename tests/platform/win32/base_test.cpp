// Environment, command line, clocks, threads and address waits of the Win32
// backend against real Win32 (under wine in CI).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/address_wait.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/harness.h"
#include "platform/fs.h"
#include "platform/thread.h"

namespace morvane::platform {
namespace {

using namespace std::chrono_literals;

TEST(Win32Env, CyrillicValuesAndEmptyOnesAreTold) {
  env_set("MORVANE_TEST_WIN_VAR", "Пункт выдачи");
  EXPECT_EQ(env_lookup("MORVANE_TEST_WIN_VAR").value, "Пункт выдачи");
  env_set("MORVANE_TEST_WIN_VAR", "");
  EXPECT_EQ(env_lookup("MORVANE_TEST_WIN_VAR").state, EnvState::value);
  env_unset("MORVANE_TEST_WIN_VAR");
  EXPECT_EQ(env_lookup("MORVANE_TEST_WIN_VAR").state, EnvState::unset);
  const std::string long_value(5000, 'x');  // past the first buffer
  env_set("MORVANE_TEST_WIN_VAR", long_value);
  EXPECT_EQ(env_lookup("MORVANE_TEST_WIN_VAR").value, long_value);
  env_unset("MORVANE_TEST_WIN_VAR");
}

TEST(Win32CommandLine, ComesFromGetCommandLineW) {
  char arg0[] = "ignored";
  char* argv[] = {arg0};
  set_command_line(1, argv);
  ASSERT_FALSE(command_line().empty());
  EXPECT_NE(command_line()[0], "ignored");
  auto exe = executable_path();
  ASSERT_TRUE(exe) << exe.error().text();
  EXPECT_EQ(path_file_name(*exe), "test_platform.exe");
}

TEST(Win32Clock, FiletimeIsTheWallClockSince1601) {
  const auto unix_100ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::system_clock::now().time_since_epoch()).count() / 100;
  const auto filetime = static_cast<long long>(filetime_now());
  EXPECT_LT(std::llabs(filetime - 116444736000000000LL - unix_100ns), 50'000'000LL);  // 5 s
}

TEST(Win32Thread, RunsWithTheStackAskedFor) {
  // 4 MB of locals would overflow the 1 MB default stack.
  bool ran = false;
  auto r = run_on_thread([&] {
    volatile char big[4 << 20];
    big[0] = 1;
    big[sizeof big - 1] = 1;
    ran = big[0] == 1;
  }, 8u << 20);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(ran);
}

TEST(Win32AddressWait, AWakeEndsTheWaitBeforeItsLimit) {
  std::atomic<std::uint32_t> value{0};
  std::thread waker([&] {
    std::this_thread::sleep_for(50ms);
    value = 1;
    wake_by_address_all(value);
  });
  const auto start = std::chrono::steady_clock::now();
  while (value.load() == 0) wait_on_address(value, 0, 60s);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  waker.join();
  const auto before = std::chrono::steady_clock::now();
  wait_on_address(value, 1, 100ms);  // nobody wakes: the limit ends it
  EXPECT_GE(std::chrono::steady_clock::now() - before, 90ms);
}

}  // namespace
}  // namespace morvane::platform

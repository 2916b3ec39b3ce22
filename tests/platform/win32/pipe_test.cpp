// The named pipes of the Win32 backend against real Win32 (under wine in CI).
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "platform/pipe.h"
#include "platform/pipe_server.h"
#include "platform/process.h"
#include "platform/win32/wine.h"

namespace morvane::platform {
namespace {

using namespace std::chrono_literals;

// A name of this test process's own, so parallel test processes never meet.
std::string unique_pipe(const char* what) {
  return std::string("morvane-test-") + what + "-" + std::to_string(current_process_id());
}

// Reads until the peer closes its end.
std::string read_to_end(PipeConnection& c) {
  std::string all;
  for (;;) {
    auto chunk = c.read_some(4096);
    if (!chunk || chunk->empty()) return all;
    all += *chunk;
  }
}

TEST(Win32Pipe, AReplyFlushedBeforeDisconnectReachesTheClient) {
  const std::string name = unique_pipe("reply");
  auto instance = pipe_create_instance(name, {});
  ASSERT_TRUE(instance) << instance.error().text();
  auto server = std::async(std::launch::async, [&]() -> std::string {
    if (!(*instance)->connect()) return "connect failed";
    auto request = (*instance)->read_some(4096);
    if (!request) return request.error().text();
    if (!(*instance)->write_all("ответ на " + *request)) return "write failed";
    if (!(*instance)->flush()) return "flush failed";
    if (!(*instance)->disconnect()) return "disconnect failed";
    return *request;
  });
  auto client = pipe_connect(name);
  ASSERT_TRUE(client) << client.error().text();
  ASSERT_TRUE((*client)->write_all("пинг"));
  EXPECT_EQ(read_to_end(**client), "ответ на пинг");
  ASSERT_EQ(server.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(server.get(), "пинг");
}

TEST(Win32Pipe, NobodyServingTheNameIsNotFoundAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  auto client = pipe_connect(unique_pipe("nobody"));
  ASSERT_FALSE(client);
  EXPECT_TRUE(client.error().not_found) << client.error().text();
  EXPECT_EQ(client.error().code, 2) << client.error().text();  // ERROR_FILE_NOT_FOUND
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(Win32Pipe, ASilentClientRunsIntoTheDeadline) {
  const std::string name = unique_pipe("silent");
  NamedPipeParams params;
  params.client_deadline = 300ms;
  auto instance = pipe_create_instance(name, params);
  ASSERT_TRUE(instance) << instance.error().text();
  auto connected = std::async(std::launch::async, [&] { return (*instance)->connect().has_value(); });
  auto client = pipe_connect(name);
  ASSERT_TRUE(client) << client.error().text();
  ASSERT_TRUE(connected.get());
  const auto start = std::chrono::steady_clock::now();
  auto read = (*instance)->read_some(16);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().code, kOsErrorTimeout) << read.error().text();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  // Past the deadline every later call fails at once.
  EXPECT_EQ((*instance)->write_all("x").error().code, kOsErrorTimeout);
}

TEST(Win32Pipe, AClosedClientIsTheEndOfTheStream) {
  const std::string name = unique_pipe("closed");
  auto instance = pipe_create_instance(name, {});
  ASSERT_TRUE(instance) << instance.error().text();
  auto connected = std::async(std::launch::async, [&] { return (*instance)->connect().has_value(); });
  {
    auto client = pipe_connect(name);
    ASSERT_TRUE(client) << client.error().text();
    ASSERT_TRUE((*client)->write_all("bye"));
  }
  ASSERT_TRUE(connected.get());
  auto first = (*instance)->read_some(16);
  ASSERT_TRUE(first) << first.error().text();
  EXPECT_EQ(*first, "bye");
  auto end = (*instance)->read_some(16);
  ASSERT_TRUE(end) << end.error().text();
  EXPECT_EQ(*end, "");
}

TEST(Win32Pipe, ASecondServerOfTheSameNameIsRefused) {
  const std::string name = unique_pipe("squat");
  auto first = pipe_create_instance(name, {});
  ASSERT_TRUE(first) << first.error().text();
  auto second = pipe_create_instance(name, {});
  // Windows refuses FILE_FLAG_FIRST_PIPE_INSTANCE on a name that exists
  // (ERROR_ACCESS_DENIED); wine 8 lets the second instance through.
  if (win32::running_under_wine()) GTEST_SKIP() << "wine ignores FILE_FLAG_FIRST_PIPE_INSTANCE";
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().code, 5) << second.error().text();
}

}  // namespace
}  // namespace morvane::platform

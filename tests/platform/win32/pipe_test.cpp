// The named pipes of the Win32 backend against real Win32 (under wine in CI).
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "platform/pipe.h"
#include "platform/pipe_faults.h"
#include "platform/pipe_server.h"
#include "platform/process.h"
#include "platform/win32/harness/pipe_security.h"
#include "platform/win32/harness/wine.h"
#include "platform/win32/pipe_open.h"
#include "platform/win32/pipe_path.h"
#include "support/pipe_squatter.h"
#include "support/program.h"

namespace morvane::platform {
namespace {

using namespace std::chrono_literals;

// A name of this test process's own, so parallel test processes never meet.
std::string unique_pipe(const char* what) {
  return std::string("morvane-test-") + what + "-" + std::to_string(current_process_id());
}

// A server instance of `name` with its client connected.
void connect_pair(const std::string& name, const NamedPipeParams& params, std::unique_ptr<NamedPipeInstance>& server,
                  std::unique_ptr<PipeConnection>& client) {
  auto instance = pipe_create_instance(name, params);
  ASSERT_TRUE(instance) << instance.error().text();
  // A client may open the instance before the server's connect, which then
  // finds it there (ERROR_PIPE_CONNECTED).
  auto opened = pipe_connect(name);
  ASSERT_TRUE(opened) << opened.error().text();
  auto connected = (*instance)->connect();
  ASSERT_TRUE(connected) << connected.error().text();
  server = std::move(*instance);
  client = std::move(*opened);
}

// Reads until `size` bytes came or the peer closed its end.
std::string read_up_to(PipeConnection& c, std::size_t size) {
  std::string all;
  while (all.size() < size) {
    auto chunk = c.read_some(4096);
    if (!chunk || chunk->empty()) return all;
    all += *chunk;
  }
  return all;
}

TEST(Win32Pipe, TheReplyStaysReadableUntilTheClientCloses) {
  const std::string name = unique_pipe("reply");
  auto instance = pipe_create_instance(name, {});
  ASSERT_TRUE(instance) << instance.error().text();
  const std::string reply = "ответ на пинг";
  auto server = std::async(std::launch::async, [&]() -> std::string {
    if (!(*instance)->connect()) return "connect failed";
    auto request = (*instance)->read_some(4096);
    if (!request) return request.error().text();
    if (!(*instance)->write_all("ответ на " + *request)) return "write failed";
    if (auto closed = (*instance)->wait_for_close(); !closed) return closed.error().text();
    if (!(*instance)->disconnect()) return "disconnect failed";
    return *request;
  });
  auto client = pipe_connect(name);
  ASSERT_TRUE(client) << client.error().text();
  ASSERT_TRUE((*client)->write_all("пинг"));
  EXPECT_EQ(read_up_to(**client, reply.size()), reply);
  client->reset();
  ASSERT_EQ(server.wait_for(testing::wait_limit(10s)), std::future_status::ready);
  EXPECT_EQ(server.get(), "пинг");
}

// FlushFileBuffers would wait here for as long as the client lives.
TEST(Win32Pipe, AClientThatNeverReadsIsLetGoAtItsDeadline) {
  const std::string name = unique_pipe("unread");
  NamedPipeParams params;
  params.client_deadline = 300ms;
  std::unique_ptr<NamedPipeInstance> instance;
  std::unique_ptr<PipeConnection> client;
  ASSERT_NO_FATAL_FAILURE(connect_pair(name, params, instance, client));
  ASSERT_TRUE(instance->write_all("a reply nobody reads\n"));
  auto closed = std::async(std::launch::async, [&] { return instance->wait_for_close(); });
  ASSERT_EQ(closed.wait_for(testing::wait_limit(10s)), std::future_status::ready) << "the server still waits for its client";
  auto r = closed.get();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, kOsErrorTimeout) << r.error().text();
  EXPECT_TRUE(instance->disconnect());
}

TEST(Win32Pipe, AWaitForAClientEndsAtItsLimitAndGoesOnAfter) {
  const std::string name = unique_pipe("limit");
  auto instance = pipe_create_instance(name, {});
  ASSERT_TRUE(instance) << instance.error().text();
  auto none = (*instance)->connect_within(50ms);
  ASSERT_TRUE(none) << none.error().text();
  EXPECT_FALSE(*none);
  auto client = pipe_connect(name);
  ASSERT_TRUE(client) << client.error().text();
  auto came = (*instance)->connect_within(10s);
  ASSERT_TRUE(came) << came.error().text();
  EXPECT_TRUE(*came);
  ASSERT_TRUE((*client)->write_all("x"));
  EXPECT_EQ((*instance)->read_some(16).value_or("?"), "x");
}

// Wine keeps a pipe's DACL and gives it back, but lets every process open
// the pipe whatever the DACL says (its processes all run as one user), so
// the refusal itself is seen only on Windows; here the DACL is read back.
TEST(Win32Pipe, ThePipeGrantsItsUserAlone) {
  const std::string name = unique_pipe("dacl");
  auto instance = pipe_create_instance(name, {});
  ASSERT_TRUE(instance) << instance.error().text();
  auto sid = win32::our_sid_text();
  ASSERT_TRUE(sid) << sid.error().text();
  auto dacl = win32::pipe_dacl_sddl(name);
  ASSERT_TRUE(dacl) << dacl.error().text();
  EXPECT_EQ(*dacl, "D:P(A;;FA;;;" + *sid + ")");
}

TEST(Win32Pipe, AClientLearnsThatItsServerIsOfItsOwnUser) {
  const std::string name = unique_pipe("peer");
  auto instance = pipe_create_instance(name, {});
  ASSERT_TRUE(instance) << instance.error().text();
  auto client = pipe_connect(name);
  ASSERT_TRUE(client) << client.error().text();
  EXPECT_TRUE((*client)->served_by_our_user());
  ForeignPipeServer other_account;
  EXPECT_FALSE((*client)->served_by_our_user());
}

// A client tells its own program from another that took the name: the
// program file of the server's process, compared as Windows compares paths;
// and a server finds the name taken by the other program.
TEST(Win32Pipe, AClientLearnsTheProgramThatServesIt) {
  const std::string name = unique_pipe("program");
  auto instance = pipe_create_instance(name, {});
  ASSERT_TRUE(instance) << instance.error().text();
  auto client = pipe_connect(name);
  ASSERT_TRUE(client) << client.error().text();
  auto served = (*client)->server_program_path();
  ASSERT_TRUE(served) << served.error().text();
  auto self = executable_path();
  ASSERT_TRUE(self) << self.error().text();
  EXPECT_TRUE(same_file_path(*served, *self)) << *served << " is not " << *self;
  std::string upper = *self;
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  EXPECT_TRUE(same_file_path(upper, *self)) << upper;
  client->reset();
  instance->reset();

  auto folder = create_private_temp_dir("morvane-squat-");
  ASSERT_TRUE(folder) << folder.error().text();
  testing::PipeSquatter squatter(name, *folder);
  ASSERT_TRUE(squatter.running());
  auto taken = pipe_create_instance(name, {});
  ASSERT_FALSE(taken);
  EXPECT_TRUE(taken.error().busy) << taken.error().text();
  auto to_other = pipe_connect(name);
  ASSERT_TRUE(to_other) << to_other.error().text();
  auto other = (*to_other)->server_program_path();
  ASSERT_TRUE(other) << other.error().text();
  EXPECT_TRUE(same_file_path(*other, testing::built_program("pipe_squatter"))) << *other;
  EXPECT_FALSE(same_file_path(*other, *self));
}

// Not found at once: the open waits only while every instance is busy, so
// even with an hour to wait it comes back (within a far net) without one.
TEST(Win32Pipe, NobodyServingTheNameIsNotFoundAtOnce) {
  auto client = pipe_connect(unique_pipe("nobody"));
  ASSERT_FALSE(client);
  EXPECT_TRUE(client.error().not_found) << client.error().text();
  EXPECT_EQ(client.error().code, 2) << client.error().text();  // ERROR_FILE_NOT_FOUND

  const std::wstring path = win32::pipe_path(unique_pipe("nobody-long"));
  auto open = std::async(std::launch::async, [path] {
    return win32::open_pipe_client(path, 0, std::chrono::steady_clock::now() + std::chrono::hours(1));
  });
  ASSERT_EQ(open.wait_for(testing::wait_limit(60s)), std::future_status::ready) << "the open waits for a server to come";
  auto opened = open.get();
  ASSERT_FALSE(opened);
  EXPECT_TRUE(opened.error().not_found) << opened.error().text();
}

TEST(Win32Pipe, ASilentClientRunsIntoTheDeadline) {
  const std::string name = unique_pipe("silent");
  NamedPipeParams params;
  params.client_deadline = 300ms;
  std::unique_ptr<NamedPipeInstance> instance;
  std::unique_ptr<PipeConnection> client;
  ASSERT_NO_FATAL_FAILURE(connect_pair(name, params, instance, client));
  const auto start = std::chrono::steady_clock::now();
  auto read = instance->read_some(16);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().code, kOsErrorTimeout) << read.error().text();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  // Past the deadline every later call fails at once.
  EXPECT_EQ(instance->write_all("x").error().code, kOsErrorTimeout);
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
  // Our own further instance, made while the first is open, joins it.
  NamedPipeParams more;
  more.first_instance = false;
  auto further = pipe_create_instance(name, more);
  ASSERT_TRUE(further) << further.error().text();
  auto second = pipe_create_instance(name, {});
  // Windows refuses FILE_FLAG_FIRST_PIPE_INSTANCE on a name that exists
  // (ERROR_ACCESS_DENIED); wine 8 lets the second instance through.
  if (win32::running_under_wine()) GTEST_SKIP() << "wine ignores FILE_FLAG_FIRST_PIPE_INSTANCE";
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().code, 5) << second.error().text();
}

}  // namespace
}  // namespace morvane::platform

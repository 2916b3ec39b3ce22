// The posix named-pipe server: the private folder and socket, one client per
// instance, stale sockets of ours replaced and anything else left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "platform/pipe.h"
#include "platform/pipe_server.h"
#include "platform/posix/pipe_path.h"
#include "support/eventually.h"
#include "support/pipe_squatter.h"
#include "support/program.h"
#include "support/test_world.h"

namespace morvane::testing {
namespace {

namespace fs = std::filesystem;
using platform::NamedPipeParams;
using platform::pipe_connect;
using platform::pipe_create_instance;

constexpr const char* kName = "test_pipe";

fs::perms perms_of(const std::string& path) { return fs::symlink_status(path).permissions() & fs::perms::mask; }

TEST(PipeServer, SocketAndFolderAreTheUsersOnly) {
  TestWorld world;
  std::string path = platform::posix::pipe_socket_path(kName);
  fs::permissions(fs::path(path).parent_path(), fs::perms::all, fs::perm_options::replace);
  auto pipe = pipe_create_instance(kName, NamedPipeParams{});
  ASSERT_TRUE(pipe.has_value()) << pipe.error().text();
  EXPECT_TRUE(fs::is_socket(fs::symlink_status(path)));
  EXPECT_EQ(perms_of(path), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(perms_of(fs::path(path).parent_path().string()), fs::perms::owner_all);
  // Only the socket is left in the folder: the temporary name is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()), 1);
}

TEST(PipeServer, OneClientPerInstanceAndReplyReadableAfterClose) {
  TestWorld world;
  auto pipe = pipe_create_instance(kName, NamedPipeParams{});
  ASSERT_TRUE(pipe.has_value());
  auto client = pipe_connect(kName);
  ASSERT_TRUE(client.has_value());
  ASSERT_TRUE((*pipe)->connect().has_value());
  // While this client is served there is no pipe to open.
  auto second = pipe_connect(kName);
  EXPECT_FALSE(second.has_value());
  ASSERT_TRUE((*client)->write_all("ping\n").has_value());
  auto got = (*pipe)->read_some(8192);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, "ping\n");
  ASSERT_TRUE((*pipe)->write_all("pong\n").has_value());
  ASSERT_TRUE((*pipe)->disconnect().has_value());
  pipe->reset();
  auto reply = (*client)->read_some(8192);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(*reply, "pong\n");
  auto end = (*client)->read_some(8192);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(*end, "");
  EXPECT_FALSE(fs::exists(fs::symlink_status(platform::posix::pipe_socket_path(kName))));
}

TEST(PipeServer, ClientThatClosesIsTheEndOfTheStream) {
  TestWorld world;
  auto pipe = pipe_create_instance(kName, NamedPipeParams{});
  ASSERT_TRUE(pipe.has_value());
  {
    auto client = pipe_connect(kName);
    ASSERT_TRUE(client.has_value());
    ASSERT_TRUE((*client)->write_all("x").has_value());
  }
  ASSERT_TRUE((*pipe)->connect().has_value());
  EXPECT_EQ((*pipe)->read_some(8192).value_or("?"), "x");
  EXPECT_EQ((*pipe)->read_some(8192).value_or("?"), "");
  // Writing to a client that left is an error value, never a signal.
  std::string big(1 << 20, 'z');
  EXPECT_FALSE((*pipe)->write_all(big).has_value());
}

TEST(PipeServer, ReadTimesOut) {
  TestWorld world;
  NamedPipeParams params;
  params.client_deadline = std::chrono::milliseconds(50);
  auto pipe = pipe_create_instance(kName, params);
  ASSERT_TRUE(pipe.has_value());
  auto client = pipe_connect(kName);
  ASSERT_TRUE(client.has_value());
  ASSERT_TRUE((*pipe)->connect().has_value());
  auto got = (*pipe)->read_some(8192);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().code, platform::kOsErrorTimeout);
}

TEST(PipeServer, StaleSocketOfOursIsReplaced) {
  TestWorld world;
  std::string path = platform::posix::pipe_socket_path(kName);
  {
    // An instance that is dropped without its destructor leaves its socket
    // behind, as a crash would; copy the file's role with a hard link.
    auto old = pipe_create_instance(kName, NamedPipeParams{});
    ASSERT_TRUE(old.has_value());
    fs::create_hard_link(path, path + ".kept");
  }
  fs::rename(path + ".kept", path);
  ASSERT_TRUE(fs::is_socket(fs::symlink_status(path)));
  auto pipe = pipe_create_instance(kName, NamedPipeParams{});
  ASSERT_TRUE(pipe.has_value()) << pipe.error().text();
  auto client = pipe_connect(kName);
  EXPECT_TRUE(client.has_value());
}

TEST(PipeServer, LiveSocketIsNotTaken) {
  TestWorld world;
  auto first = pipe_create_instance(kName, NamedPipeParams{});
  ASSERT_TRUE(first.has_value());
  auto second = pipe_create_instance(kName, NamedPipeParams{});
  EXPECT_FALSE(second.has_value());
  // The first one still listens: it takes the probe as a client that left
  // without a line.
  ASSERT_TRUE((*first)->connect().has_value());
  EXPECT_EQ((*first)->read_some(8192).value_or("?"), "");
}

// A client tells its own program from another that took the name (the
// listener's pid and its /proc/PID/exe), and a server finds the name taken.
TEST(PipeServer, AClientLearnsTheProgramThatServesIt) {
  TestWorld world;
  auto self = platform::executable_path();
  ASSERT_TRUE(self) << self.error().text();
  {
    auto instance = pipe_create_instance(kName, NamedPipeParams{});
    ASSERT_TRUE(instance) << instance.error().text();
    auto client = pipe_connect(kName);
    ASSERT_TRUE(client) << client.error().text();
    auto served = (*client)->server_program_path();
    ASSERT_TRUE(served) << served.error().text();
    EXPECT_TRUE(platform::same_file_path(*served, *self)) << *served;
    // A link to the program file is the same file.
    fs::create_symlink(*self, world.root() + "/linked");
    EXPECT_TRUE(platform::same_file_path(world.root() + "/linked", *self));
  }
  PipeSquatter squatter(kName, world.root());
  ASSERT_TRUE(squatter.running());
  auto taken = pipe_create_instance(kName, NamedPipeParams{});
  ASSERT_FALSE(taken);
  EXPECT_TRUE(taken.error().busy) << taken.error().text();
  // The look whether the name is live was a client of the squatter's: its
  // next instance comes a moment later.
  platform::OsResult<std::unique_ptr<platform::PipeConnection>> to_other = std::unexpected(platform::OsError{});
  ASSERT_TRUE(eventually([&] { return (to_other = pipe_connect(kName)).has_value(); }, std::chrono::seconds(10)))
      << to_other.error().text();
  auto other = (*to_other)->server_program_path();
  ASSERT_TRUE(other) << other.error().text();
  EXPECT_TRUE(platform::same_file_path(*other, built_program("pipe_squatter"))) << *other;
  EXPECT_FALSE(platform::same_file_path(*other, *self));
}

TEST(PipeServer, PathThatIsNotOurSocketIsNeverUnlinked) {
  TestWorld world;
  std::string path = platform::posix::pipe_socket_path(kName);
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"regular file", [&] { spit(path, "keep me"); }},
      {"folder", [&] { fs::create_directory(path); }},
      {"symbolic link", [&] { fs::create_symlink(world.root() + "/elsewhere", path); }},
  };
  for (const auto& c : cases) {
    c.make();
    auto pipe = pipe_create_instance(kName, NamedPipeParams{});
    EXPECT_FALSE(pipe.has_value()) << c.name;
    EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << c.name;
    fs::remove(path);
  }
  EXPECT_EQ(slurp(world.root() + "/elsewhere"), "");
}

TEST(PipeServer, FolderThatIsALinkIsRefused) {
  TestWorld world;
  std::string path = platform::posix::pipe_socket_path(kName);
  fs::path dir = fs::path(path).parent_path();
  fs::remove(dir);
  fs::create_directory(world.root() + "/other");
  fs::create_directory_symlink(world.root() + "/other", dir);
  EXPECT_FALSE(pipe_create_instance(kName, NamedPipeParams{}).has_value());
  EXPECT_TRUE(fs::is_empty(world.root() + "/other"));
}

}  // namespace
}  // namespace morvane::testing

// posix backend of platform/harness.h's pipe wait: the socket pipes/NAME is
// present exactly while an instance waits (platform/pipe_server.h), so the
// wait looks for the path.
#include <sys/stat.h>

#include <thread>

#include "platform/harness.h"
#include "platform/posix/pipe_path.h"

namespace morvane::platform {

bool pipe_wait_instance(std::string_view name, std::chrono::milliseconds limit) {
  const std::string path = posix::pipe_socket_path(name);
  const auto give_up = std::chrono::steady_clock::now() + limit;
  for (;;) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0) return true;
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace morvane::platform

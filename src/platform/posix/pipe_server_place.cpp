// posix backend: the place of a pipe or local socket (lstat, chmod, unlink
// of our own stale socket only).
#include "platform/posix/pipe_server_place.h"

#include "platform/posix/unique_fd.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace morvane::platform::posix {

OsResult<void> ensure_private_dir(const std::string& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return std::unexpected(os_error(errno));
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return std::unexpected(os_error(EACCES));
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
    return std::unexpected(os_error(errno));
  return {};
}

namespace {

// A non-blocking connect tells a live listener from a leftover socket file
// without waiting on a busy one.
bool someone_listens(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return true;  // cannot tell: treat as live, never unlink
  int rc = ::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  return rc == 0 || (errno != ECONNREFUSED && errno != ENOENT);
}

}  // namespace

OsResult<void> clear_socket_path(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return std::unexpected(os_error(errno));
  }
  if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) return std::unexpected(os_error(EEXIST));
  if (someone_listens(path)) return std::unexpected(os_error(EADDRINUSE));
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(os_error(errno));
  return {};
}

bool socket_id(const std::string& path, FileId& id) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  id = FileId{st.st_dev, st.st_ino};
  return true;
}

void unlink_if_same(const std::string& path, const FileId& id) {
  FileId now;
  if (socket_id(path, now) && now == id) ::unlink(path.c_str());
}

}  // namespace morvane::platform::posix

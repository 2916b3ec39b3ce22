// Preparing the place of a pipe socket: the private folder, and the test of
// what already lies at the socket's path. Private to the posix pipe server.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/fs.h"
#include "platform/posix/os_error.h"

namespace morvane::platform::posix {

// The identity of a file, to remove only the socket we put there.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
};

// The folder of the socket must be a real folder of ours; its mode is brought
// to 0700 when it is looser. Anything else is refused (EACCES).
OsResult<void> ensure_private_dir(const std::string& dir);

// What lies at `path`: nothing, or a socket of ours that nobody listens on
// (removed here), is success. A live socket fails with EADDRINUSE; anything
// else (a file, a folder, a link, another user's socket) with EEXIST and is
// left alone.
OsResult<void> clear_socket_path(const std::string& path);

// lstat identity of `path`, when it is a socket.
bool socket_id(const std::string& path, FileId& id);

// Removes `path` only while it is still the socket `id`.
void unlink_if_same(const std::string& path, const FileId& id);

}  // namespace morvane::platform::posix

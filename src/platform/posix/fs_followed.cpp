// posix backend of platform/fs.h's followed attributes: stat(2).
#include <sys/stat.h>

#include <string>

#include "platform/fs.h"
#include "platform/posix/os_error.h"

namespace morvane::platform {

// Reads a path's type and size with stat, which follows links: a link to a folder counts as a
// folder, and a dangling link is an error. Backslashes become slashes first.
OsResult<FileAttributes> file_attributes_followed(std::string_view path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return std::unexpected(posix::last_os_error());
  FileAttributes a;
  a.is_directory = S_ISDIR(st.st_mode);
  a.size = static_cast<std::uint64_t>(st.st_size);
  return a;
}

}  // namespace morvane::platform

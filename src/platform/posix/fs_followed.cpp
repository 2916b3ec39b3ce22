#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/fs.h"

namespace morvane::platform {

OsResult<FileAttributes> file_attributes_followed(std::string_view path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) {
    OsError e;
    e.code = errno;
    e.message = std::strerror(e.code);
    e.not_found = e.code == ENOENT || e.code == ENOTDIR;
    return std::unexpected(e);
  }
  FileAttributes a;
  a.is_directory = S_ISDIR(st.st_mode);
  a.size = static_cast<std::uint64_t>(st.st_size);
  return a;
}

}  // namespace morvane::platform

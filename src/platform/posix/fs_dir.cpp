// posix backend of platform/fs.h's folders: opendir/readdir, getcwd, the
// executable's path (readlink of /proc/self/exe), paths compared after
// realpath, and a private temporary folder (mkdtemp).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/fs.h"
#include "platform/posix/native_path.h"
#include "platform/posix/os_error.h"
#include "platform/posix/read_link.h"

namespace morvane::platform {

using posix::is_sep;
using posix::last_os_error;
using posix::native;
using posix::os_error;

// Lists folders, resolves and compares paths, and makes temporary folders, with no state kept
// between calls. Paths to be listed or compared go through native first. Failed system calls
// mostly come back as OsResult errors, but current_dir and same_file_path fall back to a plain
// value instead.
OsResult<std::vector<DirEntry>> list_dir(std::string_view path) {
  DIR* dir = ::opendir(native(path).c_str());
  if (!dir) return std::unexpected(last_os_error());
  std::vector<DirEntry> out;
  std::string base = native(path);
  errno = 0;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    DirEntry d;
    d.name = name;
    // lstat looks at the entry itself, so a link to a folder gets is_link and not is_directory.
    if (::lstat((base + "/" + name).c_str(), &st) == 0) {
      d.is_link = S_ISLNK(st.st_mode);
      d.is_directory = S_ISDIR(st.st_mode);
    }
    out.push_back(std::move(d));
  }
  int err = errno;
  ::closedir(dir);
  if (err != 0) return std::unexpected(os_error(err));
  return out;
}

std::string current_dir() {
  char buf[4096];
  if (!::getcwd(buf, sizeof buf)) return ".";
  return buf;
}

// "././a" loses both prefixes and is joined as "a"; "./" and "." end up empty and give the current
// folder itself.
std::string absolute_path(std::string_view path) {
  if (!path.empty() && is_sep(path.front())) return std::string(path);
  while (path.size() >= 2 && path[0] == '.' && is_sep(path[1])) path.remove_prefix(2);
  if (path == ".") path = {};
  return path.empty() ? current_dir() : path_join(current_dir(), path);
}

OsResult<std::string> executable_path() { return posix::read_link("/proc/self/exe"); }

bool same_file_path(std::string_view a, std::string_view b) {
  auto resolved = [](std::string_view path) {
    std::string text = native(path);
    // With a null buffer realpath allocates the result, so it has to be freed here.
    char* real = ::realpath(text.c_str(), nullptr);
    // A path that does not resolve, such as a missing file, is compared by its text alone.
    if (!real) return text;
    std::string out(real);
    std::free(real);
    return out;
  };
  return resolved(a) == resolved(b);
}

OsResult<std::string> create_private_temp_dir(std::string_view prefix) {
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp needs the six trailing X and overwrites them in place, so templ then holds the real
  // name. An empty TMPDIR counts as unset.
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + std::string(prefix) + "XXXXXX";
  if (!::mkdtemp(templ.data())) return std::unexpected(last_os_error());
  return templ;
}

}  // namespace morvane::platform

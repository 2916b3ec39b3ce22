// The platform folder, on the file and environment contracts: the same code
// on every backend, each with the default place its system has for a user's
// local state.
#include "platform/world.h"

#include "platform/env.h"
#include "platform/fs.h"

namespace morvane::platform {

namespace {

// Each missing folder of the path is made owner-only; one that exists is
// left as it is (a failure shows later, where the folder is used).
void make_private_dirs(const std::string& path) {
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != '/' && path[i] != '\\') continue;
    (void)create_private_dir(path.substr(0, i));
  }
}

// Windows keeps a user's local, unroamed state in %LOCALAPPDATA%, which is
// %USERPROFILE%\AppData\Local unless the profile was moved; HOME and the XDG
// folders are not the system's there (a Windows user rarely has a HOME, and
// one that a tool set is not the profile).
std::string windows_default() {
  if (auto local = env_nonempty("LOCALAPPDATA")) return path_join(*local, "morvane");
  std::string local = env_nonempty("USERPROFILE").value_or(".");
  return path_join(path_join(path_join(local, "AppData"), "Local"), "morvane");
}

std::string posix_default() {
  if (auto xdg = env_nonempty("XDG_STATE_HOME")) return *xdg + "/morvane";
  return env_nonempty("HOME").value_or(".") + "/.local/state/morvane";
}

}  // namespace

std::string world_dir() {
  std::string dir;
  if (auto v = env_nonempty("MORVANE_PLATFORM_DIR")) {
    dir = *v;
  } else {
    dir = kPathSeparator == '\\' ? windows_default() : posix_default();
  }
  make_private_dirs(dir);
  return dir;
}

std::string world_path(const std::string& relative) {
  std::string full = world_dir() + "/" + relative;
  std::size_t slash = full.rfind('/');
  make_private_dirs(full.substr(0, slash));
  return full;
}

std::expected<void, std::string> world_write_atomic(const std::string& path, std::string_view bytes,
                                                    const ReplaceOptions& options) {
  remove_stale_temporaries(path);  // a killed simulation's or tool's
  if (auto r = write_file_replacing(path, bytes, options); !r) return std::unexpected(r.error().error.text());
  return {};
}

}  // namespace morvane::platform

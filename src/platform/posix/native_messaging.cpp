// posix backend of platform/native_messaging.h: standard input and output
// are binary already (no _setmode needed).
#include "platform/native_messaging.h"

#include "platform/env.h"
#include "platform/fs.h"

namespace morvane::platform {

std::vector<std::string> native_messaging_manifest_dirs() {
  std::string config;
  if (auto xdg = env_nonempty("XDG_CONFIG_HOME"))
    config = *xdg;
  else if (auto home = env_nonempty("HOME"))
    config = path_join(*home, ".config");
  else
    return {};
  return {path_join(path_join(config, "chromium"), "NativeMessagingHosts"),
          path_join(path_join(config, "google-chrome"), "NativeMessagingHosts")};
}

}  // namespace morvane::platform

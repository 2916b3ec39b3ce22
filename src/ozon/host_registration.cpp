#include "ozon/host_registration.h"

#include "core/data_dir.h"
#include "core/settings.h"
#include "ozon/extension_id.h"
#include "ozon/host_registry_keys.h"
#include "platform/fs.h"
#include "platform/native_messaging.h"
#include "text/utf8.h"

namespace morvane::ozon {

namespace {

// The path as text; bytes that are not UTF-8 become U+FFFD.
std::string path_text(std::string_view path) { return morvane::utf8_lossy(path); }

// The browsers' own folders read "<host>.json" (the registry's part here).
std::expected<void, std::string> write_browser_folders(const Json& manifest) {
  for (const auto& dir : platform::native_messaging_manifest_dirs()) {
    const std::string path = platform::path_join(dir, std::string(kNativeHostName) + ".json");
    platform::remove_stale_temporaries(path);  // a killed launch's, written here at start like this one
    if (auto r = write_json_atomic(path, manifest); !r) return r;
  }
  return {};
}

}  // namespace

Json native_host_manifest(std::string_view executable_path) {
  return Json{{"allowed_origins", Json::array({kExtensionOrigin})},
              {"description", "Tarvik Ozon morvane bridge"},
              {"name", kNativeHostName},
              {"path", path_text(executable_path)},
              {"type", "stdio"}};
}

std::expected<void, std::string> try_register_native_host() {
  auto exe = platform::executable_path();
  if (!exe) return std::unexpected(exe.error().text());
  // A relative data folder (APPDATA unset) would leave the browser a path it
  // resolves against its own current folder.
  std::string manifest_path = platform::absolute_path(platform::path_join(app_data_dir(), "ozon-native-host.json"));
  Json manifest = native_host_manifest(*exe);
  if (auto r = write_json_atomic(manifest_path, manifest); !r) return r;
  auto keys = register_browser_keys(path_text(manifest_path));
  auto folders = write_browser_folders(manifest);
  if (!keys) return keys;
  return folders;
}

void register_native_host() { (void)try_register_native_host(); }

}  // namespace morvane::ozon

/*
 * Puts a copy of the extension's folder on the Desktop and shows it to the user. The source is
 * chosen first, so nothing is created when there is none. The folder is opened only after the
 * whole tree has been copied.
 */
#include "ozon/extension_restore.h"

#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/registry.h"
#include "platform/registry_text.h"

namespace morvane::ozon {

namespace {

constexpr const char* kShellFoldersKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Asks only whether the manifest exists; its content is not read.
bool has_manifest(const std::string& folder) {
  return platform::file_attributes(platform::path_join(folder, "manifest.json")).has_value();
}

// A key that does not open and a value that cannot be read both give none, which sends desktop_dir
// on to the user profile.
std::optional<std::string> shell_folders_desktop() {
  auto key = platform::registry_open_key(kShellFoldersKey, platform::kKeyRead);
  if (key.error != platform::kErrorSuccess) return std::nullopt;
  auto value = platform::read_registry_string(*key.key, "Desktop");
  if (!value) return std::nullopt;
  return *value;
}

}  // namespace

platform::OsResult<void> copy_dir_recursive(std::string_view from, std::string_view to) {
  // Made before the listing, so an empty folder is copied too and each file finds its parent in
  // place. It stays behind if the listing then fails.
  if (auto r = platform::create_dirs(to); !r) return r;
  auto entries = platform::list_dir(from);
  if (!entries) return std::unexpected(entries.error());
  for (const auto& entry : *entries) {
    std::string source = platform::path_join(from, entry.name);
    std::string target = platform::path_join(to, entry.name);
    // A link to a folder is not entered, since one that points back up the tree would make the
    // recursion endless.
    auto r = entry.is_directory && !entry.is_link ? copy_dir_recursive(source, target)
                                                  : platform::copy_file(source, target);
    if (!r) return r;
  }
  return {};
}

std::optional<std::string> extension_source(const std::optional<std::string>& resource_dir,
                                            std::string_view fallback_dir) {
  if (resource_dir) {
    std::string installed = platform::path_join(*resource_dir, "ozon-extension");
    // A resource folder without the manifest is not an error; the search goes on to the fallback.
    if (has_manifest(installed)) return installed;
  }
  if (fallback_dir.empty()) return std::nullopt;
  std::string fallback = platform::path_join(fallback_dir, "ozon-extension");
  if (has_manifest(fallback)) return fallback;
  return std::nullopt;
}

std::string desktop_dir() {
  if (auto desktop = shell_folders_desktop()) return *desktop;
  auto profile = platform::env_lookup("USERPROFILE");
  // Any other state of the variable leads to the relative folder below.
  if (profile.state == platform::EnvState::value) return platform::path_join(profile.value, "Desktop");
  return "Desktop";
}

std::expected<std::string, std::string> restore_extension(const std::optional<std::string>& resource_dir,
                                                          std::string_view fallback_dir) {
  auto source = extension_source(resource_dir, fallback_dir);
  if (!source) return std::unexpected(std::string(kExtensionFilesMissing));
  std::string target = platform::path_join(desktop_dir(), "ozon-extension");
  if (auto r = copy_dir_recursive(*source, target); !r)
    return std::unexpected(kExtensionCopyFailed + r.error().text());
  // desktop_dir may answer a relative folder, so the path is made absolute for opening; the caller
  // still gets `target` as it was built.
  platform::open_folder(platform::absolute_path(target));
  return target;
}

}  // namespace morvane::ozon

/*
 * Brings the Run registry value in line with the wanted autostart state. Turning it on opens or
 * creates the key, builds the command line from the executable's path and stores it; turning it
 * off opens the key without creating it and deletes the value. Finding the wanted state already
 * there counts as success in both directions.
 */
#include "app/autostart.h"

#include "core/product.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "platform/registry_text.h"
#include "text/utf8.h"

namespace morvane {

namespace {

constexpr const char* kNoAccess = "Нет доступа к автозапуску: ";
// Read access serves the comparison in enable; set-value access serves both writing and deleting.
constexpr std::uint32_t kRunAccess = platform::kKeyRead | platform::kKeySetValue | platform::kKeyCreateSubKey;

std::expected<void, std::string> enable(platform::RegistryKey& key) {
  auto exe = platform::executable_path();
  if (!exe) return std::unexpected(exe.error().text());
  const std::string data = autostart_command(*exe);
  // A missing or unreadable value fails this test and falls through to the write.
  if (auto current = platform::read_registry_string(key, product::kTitle); current && *current == data) return {};
  if (auto r = platform::set_registry_string(key, product::kTitle, data); !r)
    return std::unexpected("Не удалось включить автозапуск: " + platform::system_error_text(r.error()));
  return {};
}

}  // namespace

std::string autostart_command(std::string_view executable) {
  // The quotes keep a path with spaces, such as C:\Program Files\a.exe, together as one argument.
  return "\"" + utf8_lossy(executable) + "\" --autostart";
}

std::expected<void, std::string> sync_autostart(bool enabled) {
  if (!enabled) {
    // Nothing to remove when the key itself is missing.
    auto open = platform::registry_open_key(kRunKey, kRunAccess);
    if (open.error == platform::kErrorFileNotFound) return {};
    if (open.error != platform::kErrorSuccess)
      return std::unexpected(kNoAccess + platform::system_error_text(open.error));
    const std::uint32_t error = platform::delete_registry_value(*open.key, product::kTitle);
    // The key can exist without the value, which is already the wanted state.
    if (error != platform::kErrorSuccess && error != platform::kErrorFileNotFound)
      return std::unexpected(kNoAccess + platform::system_error_text(error));
    return {};
  }
  auto open = platform::registry_create_key(kRunKey, kRunAccess);
  if (open.error != platform::kErrorSuccess)
    return std::unexpected(kNoAccess + platform::system_error_text(open.error));
  return enable(*open.key);
}

}  // namespace morvane

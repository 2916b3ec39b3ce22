/*
 * Writes the manifest's path under the registry key of each listed browser, in list order. The
 * first failure ends the loop, and keys written before it keep their new value.
 */
#include "ozon/host_registry_keys.h"

#include "ozon/extension_id.h"
#include "ozon/host_registration.h"
#include "platform/registry.h"
#include "platform/registry_text.h"

namespace morvane::ozon {

std::string host_registry_key(std::string_view browser) {
  return kHostKeyBeforeBrowser + std::string(browser) + kHostKeyAfterBrowser + kNativeHostName;
}

std::expected<void, std::string> register_browser_keys(const std::string& manifest_path) {
  for (const char* browser : kHostRegistryBrowsers) {
    auto opened = platform::registry_create_key(host_registry_key(browser), platform::kKeyAllAccess);
    if (opened.error != platform::kErrorSuccess) return std::unexpected(platform::system_error_text(opened.error));
    // The key handle closes on every path when `opened` goes.
    if (auto r = platform::set_registry_string(*opened.key, "", manifest_path); !r)
      return std::unexpected(platform::system_error_text(r.error()));
  }
  return {};
}

}  // namespace morvane::ozon

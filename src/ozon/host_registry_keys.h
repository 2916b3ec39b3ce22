// The browsers' HKCU keys of the native-messaging host registration.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace morvane::ozon {

// Software\<browser>\NativeMessagingHosts\<host>: where `browser` (one of
// kHostRegistryBrowsers) looks for the program's host.
std::string host_registry_key(std::string_view browser);

// Sets the default value of host_registry_key() to the manifest path for
// each browser in order; the first failure stops.
std::expected<void, std::string> register_browser_keys(const std::string& manifest_path);

}  // namespace morvane::ozon

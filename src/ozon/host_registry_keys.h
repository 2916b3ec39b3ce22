// The browsers' HKCU keys of the native-messaging host registration.
#pragma once

#include <expected>
#include <string>

namespace morvane::ozon {

// Sets the default value of Software\<browser>\NativeMessagingHosts\<host>
// to the manifest path for each browser in order; the first failure stops.
std::expected<void, std::string> register_browser_keys(const std::string& manifest_path);

}  // namespace morvane::ozon

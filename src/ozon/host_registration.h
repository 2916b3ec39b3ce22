// The native-messaging host registration: the manifest ozon-native-host.json
// in the data folder, its path under each browser's HKCU key, and on this
// system the same manifest in the browsers' own NativeMessagingHosts folders.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace morvane::ozon {

// The manifest object: allowed_origins, description, name, path, type.
nlohmann::json native_host_manifest(std::string_view executable_path);

// The browser parts of the keys Software\<part>\NativeMessagingHosts\<host>,
// in the order they are written (the uninstaller removes the same keys:
// cmake/setup_program.cmake reads the list from here).
inline constexpr const char* kHostRegistryBrowsers[] = {"Google\\Chrome", "Yandex\\YandexBrowser",
                                                        "Microsoft\\Edge"};
// What stands before and after the browser's part in each key, which then
// ends with kNativeHostName; the uninstaller builds its keys from the same
// texts (cmake/setup_program.cmake reads them from here too).
inline constexpr const char* kHostKeyBeforeBrowser = "Software\\";
inline constexpr const char* kHostKeyAfterBrowser = "\\NativeMessagingHosts\\";

// One registration; the first failure's text, or success. The manifest path
// written into the keys is absolute even when the data folder is relative.
std::expected<void, std::string> try_register_native_host();

// The step of the start-up: every failure is dropped, nothing is shown.
void register_native_host();

}  // namespace morvane::ozon

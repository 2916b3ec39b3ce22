// Where the browsers of this system look for user-level native-messaging host
// manifests, beyond the registry. On Windows Chrome, Edge and Yandex Browser
// find a host through its HKCU registry key alone, so the list is empty.
// On Linux Chromium and Chrome read "<host name>.json" from the
// NativeMessagingHosts folder of their configuration folder
// ($XDG_CONFIG_HOME, else ~/.config); a browser started with a user data
// folder of its own reads that folder's NativeMessagingHosts instead.
#pragma once

#include <string>
#include <vector>

namespace morvane::platform {

// The folders, in the order they are written; empty when none is known
// (on posix: neither XDG_CONFIG_HOME nor HOME is set).
std::vector<std::string> native_messaging_manifest_dirs();

}  // namespace morvane::platform

// Native-messaging manifest folders of platform/native_messaging.h on
// Windows: none, since Chrome, Edge and Yandex Browser find a host through
// its HKCU registry key alone. No Win32 call.
#include "platform/native_messaging.h"

namespace morvane::platform {

std::vector<std::string> native_messaging_manifest_dirs() { return {}; }

}  // namespace morvane::platform

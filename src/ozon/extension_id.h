// The identity of the program's own Ozon browser extension. The ID is the one
// that the public key in the extension's manifest fixes (the first 32 hex
// digits of the SHA-256 of the DER key, 0-f written as a-p); the host
// manifest's allowed origin and the host-mode test on the command line use it.
#pragma once

#include <string>

namespace morvane::ozon {

inline constexpr const char* kExtensionId = "bcgdmfpobdeeioookolbcildmlfpikhh";
// "chrome-extension://" + the ID + "/".
inline const std::string kExtensionOrigin = std::string("chrome-extension://") + kExtensionId + "/";
// The native-messaging host name the browsers know the program by (the
// uninstaller removes the browsers' keys of this name: cmake/setup_program.cmake
// reads it from this line).
inline constexpr const char* kNativeHostName = "ru.tarvik.morvane";
// The pipe of the running instance: \\.\pipe\tarvik_morvane_ozon_v2.
inline constexpr const char* kPipeName = "tarvik_morvane_ozon_v2";

}  // namespace morvane::ozon

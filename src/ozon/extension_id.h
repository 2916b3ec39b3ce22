// The identity of the program's own Ozon browser extension. The ID is the one
// that the public key in the extension's manifest fixes; the host manifest's
// allowed origin and the host-mode test on the command line use it.
#pragma once

namespace morvane::ozon {

inline constexpr const char* kExtensionId = "mlgkbfhcjnpoadeimbaclgnhkojdfepa";
inline constexpr const char* kExtensionOrigin = "chrome-extension://mlgkbfhcjnpoadeimbaclgnhkojdfepa/";
// The pipe of the running instance: \\.\pipe\tarvik_morvane_ozon_v2.
inline constexpr const char* kPipeName = "tarvik_morvane_ozon_v2";

}  // namespace morvane::ozon

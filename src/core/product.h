// The product's identity.
#pragma once

namespace morvane::product {

inline constexpr const char* kTitle = "Морвейн";
inline constexpr const char* kVersion = "2.1.2";
inline constexpr const char* kIdentifier = "ru.velmora.morvane";

// The Ozon pickup-point web application, named in the idle Ozon status and in
// the window's extension help. The front-end build reads it from this line.
inline constexpr const char* kOzonWebApp = "turbo-pvz.ozon.ru";

}  // namespace morvane::product

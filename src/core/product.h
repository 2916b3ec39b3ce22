// The product's identity.
#pragma once

namespace morvane::product {

inline constexpr const char* kTitle = "Морвейн";
inline constexpr const char* kVersion = "2.1.2";
inline constexpr const char* kIdentifier = "ru.velmora.morvane";

}  // namespace morvane::product

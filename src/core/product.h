// The product's identity. The setup program's build (cmake/setup_program.cmake)
// reads the title, version, identifier and publisher from these lines.
#pragma once

namespace morvane::product {

inline constexpr const char* kTitle = "Морвейн";
inline constexpr const char* kVersion = "2.1.2";
inline constexpr const char* kIdentifier = "ru.velmora.morvane";
// The maker, as the setup program registers the program.
inline constexpr const char* kPublisher = "Tarvik Tools";

// The Ozon pickup-point web application, named in the idle Ozon status and in
// the window's extension help. The front-end build reads it from this line.
inline constexpr const char* kOzonWebApp = "turbo-pvz.ozon.ru";

}  // namespace morvane::product

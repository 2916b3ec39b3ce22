// The product's identity. The build reads the title, the version, the
// identifier and the company from these lines (cmake/product.cmake, for the
// program file's resources and the setup program): each is written here only.
#pragma once

namespace morvane::product {

inline constexpr const char* kTitle = "Морвейн";
inline constexpr const char* kVersion = "2.1.2";
inline constexpr const char* kIdentifier = "ru.velmora.morvane";
// The maker, as the program file's version information names it and the
// setup program registers the program.
inline constexpr const char* kCompany = "Tarvik Tools";

// The Ozon pickup-point web application, named in the idle Ozon status and in
// the window's extension help. The front-end build reads it from this line.
inline constexpr const char* kOzonWebApp = "turbo-pvz.ozon.ru";

}  // namespace morvane::product

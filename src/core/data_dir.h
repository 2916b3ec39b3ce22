// The data folder: %APPDATA%\tarvik_tools\morvane, or .\tarvik_tools\morvane
// when APPDATA is unset, empty or not valid Unicode. Computed, never created.
#pragma once

#include <string>

namespace morvane {

// The data folder's two names below APPDATA; the setup program, which
// leaves word of a failed update there, reads them from these lines
// (cmake/setup_program.cmake).
inline constexpr const char* kDataFolderMaker = "tarvik_tools";
inline constexpr const char* kDataFolderName = "morvane";

std::string app_data_dir();

}  // namespace morvane

// The data folder: %APPDATA%\tarvik_tools\morvane, or .\tarvik_tools\morvane
// when APPDATA is unset, empty or not valid Unicode. Computed, never created.
#pragma once

#include <string>

namespace morvane {

std::string app_data_dir();

}  // namespace morvane

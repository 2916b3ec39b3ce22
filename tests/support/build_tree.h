// Where the running test program's build folder and sources are. Found at run
// time, never compiled in: a file that compiled a path of its clone would
// compile differently in every clone, and the compiler cache could not serve
// one clone with what another compiled.
#pragma once

#include <string>

namespace morvane::testing {

// The build folder (CMAKE_BINARY_DIR) and the source tree, as CMake wrote them
// into the cache of the build folder that holds the test program.
const std::string& binary_dir();
const std::string& source_dir();

// The local vendor's fixture set that the Linux builds make (update-fixtures/).
std::string update_fixtures_dir();

}  // namespace morvane::testing

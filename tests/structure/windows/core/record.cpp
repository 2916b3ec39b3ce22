// A core file that keeps to the standard library: passes.
#include <string>

namespace fixture {

std::string record_name() { return "record"; }

}  // namespace fixture

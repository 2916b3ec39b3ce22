#include "app/run.h"

#include <cstdlib>

namespace morvane {

void run() { std::exit(0); }

}  // namespace morvane

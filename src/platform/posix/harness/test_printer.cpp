// Test printers (platform/harness.h) on posix: there is no real spooler
// here; the simulated one (platform/sim/spooler_sim.h) takes its printers
// from its own description file.
#include <cerrno>

#include "platform/harness.h"
#include "platform/posix/os_error.h"

namespace morvane::platform {

OsResult<std::unique_ptr<TestPrinter>> install_test_printer(const TestPrinterPaper&) {
  return std::unexpected(posix::os_error(ENOSYS));
}

}  // namespace morvane::platform

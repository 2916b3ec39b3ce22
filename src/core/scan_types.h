// Records of the WB scan path shared with the rest of the program.
#pragma once

#include <optional>
#include <string>

namespace morvane {

// The answer for one WB scan, parked in Core.scan_order until its
// predecessors are applied. A print result has cell_to_print; a skip result
// has skip; an error result has neither.
struct WbLookupResult {
  std::string code;
  std::string reason;
  std::string cell;
  std::string mark;
  std::optional<std::string> cell_to_print;
  bool skip = false;
  bool reaccept = false;
};

// The last WB scan skipped by rule (Core.skipped).
struct SkippedScan {
  std::string code;
  std::string cell;
};

}  // namespace morvane

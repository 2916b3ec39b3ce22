// The decision for one open lookup request from what a pass read: print now,
// skip (issue or return), print as re-acceptance after settling, or wait for
// the WB application to finish writing. Pure: no database, no locks, no clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "wbdb/wb_database.h"
#include "wbdb/wb_snapshot.h"

namespace morvane {

// Read once per pass before the requests are decided.
struct ClassifyInputs {
  bool acceptance_only = true;
  bool has_acceptance_column = true;
  bool reaccept_print = true;
  double acceptance_window = 120.0;  // seconds
  std::int64_t now_utc_ms = 0;
  platform::MonoTime now{};
  std::chrono::milliseconds settle{1200};
};

// Changes the request for `code` in place (called under the requests lock).
void classify_request(const std::string& code, WbLookupRequest& request,
                      const LookupSnapshot& snapshot, const ClassifyInputs& in);

// "30 с назад", "2 мин назад", "2 ч назад", "2 дн. назад", or for a mark ahead
// of this computer's clock "по часам этого компьютера на 30 с вперёд".
std::string relative_age_text(double age);

// The cell number of a goods row: the stored text read as a number and
// truncated; 0 when missing or unreadable.
std::int64_t cell_number(const std::optional<std::string>& cell);

}  // namespace morvane

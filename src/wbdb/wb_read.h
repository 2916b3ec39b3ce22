// The two reads of the WB file: a lookup pass's batch and a worker's previous
// maximum. Each goes to the file on a connection of its own, opened for that
// read and closed after it, unless the file is in the state of an earlier
// read whose answer is kept (WbReadMemo): then that answer is the read's.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wbdb/wb_database.h"
#include "wbdb/wb_snapshot.h"

namespace morvane {

// The snapshot of one pass for the batch, with the column flags as they are
// now. `journal` tells that the WB application's journal is there; a read
// made then is used but not kept.
std::expected<LookupSnapshot, std::string> read_pass_snapshot(const WbDatabase& wb, const std::string& path,
                                                              const std::vector<std::string>& batch,
                                                              bool journal);

}  // namespace morvane

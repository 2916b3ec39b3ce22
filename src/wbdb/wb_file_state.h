// What tells one state of the WB file from another without reading it: the
// change counter SQLite keeps in the header (bytes 24-27, raised by every
// committed write), the size and the last-write time. A connection opened
// "immutable" sees nothing but the file's bytes, so two reads of the same
// state give the same answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morvane {

struct WbFileState {
  std::string path;
  std::uint32_t change_counter = 0;
  std::uint64_t size = 0;
  std::int64_t last_write = 0;

  bool operator==(const WbFileState&) const = default;
};

// The state of the file now; none when it cannot be read or is too short to
// be an SQLite database (then nothing read from it is kept).
std::optional<WbFileState> wb_file_state(const std::string& path);

// The rollback journal beside the file exists: the WB application is writing.
bool wb_journal_exists(const std::string& path);

}  // namespace morvane

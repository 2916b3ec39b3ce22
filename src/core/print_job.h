// Records of the print queue shared with the rest of the program.
#pragma once

#include <string>

namespace morvane {

// One queued label request.
struct PrintJob {
  std::string marketplace;  // "wb" or "ozon"
  std::string code;         // scanned WB code or Ozon article; "" for a typed cell
  std::string cell;         // the text printed, exactly as the caller passed it
  std::string full_address;
  bool repeat = false;

  bool operator==(const PrintJob&) const = default;
};

// The last accepted label request of one marketplace (Core.last).
struct LastOperation {
  std::string code;
  std::string cell;
  std::string full_address;
};

}  // namespace morvane

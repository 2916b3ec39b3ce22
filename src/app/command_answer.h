// What the bodies of the program's own commands answer: the JSON text of
// the result or the user-facing error.
#pragma once

#include <expected>
#include <string>

#include "bridge/commands.h"

namespace morvane {

using bridge::CommandAnswer;

// "null" for a body that succeeded with nothing to answer.
inline CommandAnswer null_answer(std::expected<void, std::string> r) {
  if (!r) return std::unexpected(r.error());
  return std::string("null");
}

}  // namespace morvane

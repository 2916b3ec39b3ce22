/*
 * Tests a prefix on the upper-cased name; `prefix` must be upper case already.
 */
#include "niimbot/text.h"

#include "text/case_mapping.h"

namespace morvane {

bool upper_case_starts_with(std::string_view name, std::string_view prefix) {
  return to_upper(name).starts_with(prefix);
}

}  // namespace morvane

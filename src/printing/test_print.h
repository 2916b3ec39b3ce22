// The settings page's test print: the sample label "1234" with the settings
// shown there (not necessarily saved), outside the print queue.
#pragma once

#include <expected>
#include <string>

#include "core/core.h"
#include "core/settings.h"

namespace morvane {

// The sample text of the test print (and of the settings page's preview).
inline constexpr const char* kTestPrintText = "1234";

// Validates the settings, prints on a thread of its own and waits for it
// without a time limit; on success emits "stats-changed". Writes no row,
// status, queue count or last operation, and is not refused while a
// mandatory update waits. Errors: the validation text or print_label's.
std::expected<void, std::string> test_print(Core& core, Settings settings);

// The command form: `settings` as the front end sends it (missing keys take
// their defaults); a value that is not a settings record fails with the
// reader's text.
std::expected<void, std::string> test_print_json(Core& core, const Json& settings);

}  // namespace morvane

// The commands that queue a label by hand: print_manual, repeat_last and
// print_skipped. Each sets the repeat flag, also while test mode is on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/command_answer.h"
#include "core/core.h"

namespace morvane {

CommandAnswer print_manual(Core& core, std::string_view marketplace, std::string_view cell);
CommandAnswer repeat_last(Core& core, std::string_view marketplace, const std::optional<std::string>& expected_cell);
CommandAnswer print_skipped(Core& core);

}  // namespace morvane

// The bodies of the commands whose logic belongs to the command surface
// itself. Each answers the JSON text of its result or the user-facing error.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/core.h"
#include "shell/commands.h"

namespace morvane {

using shell::CommandAnswer;

inline constexpr const char* kNothingPrinted = "Ещё ничего не печаталось";
inline constexpr const char* kLastChanged =
    "Последняя операция уже изменилась — проверьте ячейку и нажмите повтор ещё раз";
inline constexpr const char* kNoSkippedScan = "Нет пропущенного скана";

// "null" for a body that succeeded with nothing to answer.
inline CommandAnswer null_answer(std::expected<void, std::string> r) {
  if (!r) return std::unexpected(r.error());
  return std::string("null");
}

CommandAnswer get_state(Core& core);
// Validates, syncs autostart when it changed, writes settings.json (rolling
// autostart back when that fails), applies the record and answers the snapshot.
CommandAnswer save_settings(const std::shared_ptr<Core>& core, Settings next);
CommandAnswer locate_db(Core& core);

CommandAnswer print_manual(Core& core, std::string_view marketplace, std::string_view cell);
CommandAnswer repeat_last(Core& core, std::string_view marketplace, const std::optional<std::string>& expected_cell);
CommandAnswer print_skipped(Core& core);

}  // namespace morvane

/*
 * Binds command names to their bodies. A row's lambda reads the arguments through CommandArgs,
 * returns the first argument error unchanged, and otherwise calls the function that does the work
 * and turns its result into JSON text. Rows marked as tasks are those for the test print and the
 * two device searches; the rest are marked to run inline on the main thread. The dispatcher looks
 * a row up by name and runs it directly.
 */
#include "app/command_table.h"

#include "app/command_args.h"
#include "app/command_answer.h"
#include "app/print_commands.h"
#include "app/restore_extension_command.h"
#include "app/settings_commands.h"
#include "app/ui_state.h"
#include "label/label_preview.h"
#include "niimbot/niimbot.h"
#include "printing/printer_list.h"
#include "printing/test_print.h"
#include "stats/csv_export.h"
#include "stats/stats_query.h"

namespace morvane {

namespace {

using bridge::CommandMode;
using Json = nlohmann::json;

constexpr CommandMode kInline = CommandMode::inline_on_main;
constexpr CommandMode kTask = CommandMode::task;

// The text goes through Json first because a command answers JSON text, and a bare string would
// not parse as that.
CommandAnswer text_answer(std::expected<std::string, std::string> r) {
  if (!r) return std::unexpected(r.error());
  return answer_text(Json(*r));
}

// Arguments are read one by one and the first bad one ends the command, so with both cell and
// width missing only cell is named. The sizes are passed on as read, with no range check at this
// level.
CommandAnswer label_preview_command(const CommandArgs& a) {
  auto cell = a.text("cell");
  if (!cell) return std::unexpected(cell.error());
  auto width = a.number("width");
  if (!width) return std::unexpected(width.error());
  auto height = a.number("height");
  if (!height) return std::unexpected(height.error());
  auto vertical = a.flag("vertical");
  if (!vertical) return std::unexpected(vertical.error());
  auto underline = a.flag("underlineNumber");
  if (!underline) return std::unexpected(underline.error());
  auto with_date = a.flag("printDatetime");
  if (!with_date) return std::unexpected(with_date.error());
  return text_answer(label_preview(*cell, *width, *height, *vertical, *underline, *with_date));
}

CommandAnswer find_niimbot_command() {
  auto devices = find_niimbot();
  if (!devices) return std::unexpected(devices.error());
  // The ordered type keeps name before address in the answer. A search that finds no devices
  // answers an empty array, not an error.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& d : *devices) list.push_back({{"name", d.name}, {"address", d.address}});
  return answer_text(list);
}

}  // namespace

bridge::CommandTable make_command_table(std::shared_ptr<Core> core) {
  // Each lambda that needs Core captures its own shared pointer, so Core lives at least as long as
  // the table or any copy of a row.
  return {
      row("get_state", kInline, [core](const CommandArgs&) { return get_state(*core); }),
      row("save_settings", kInline,
          [core](const CommandArgs& a) -> CommandAnswer {
            auto s = a.settings("settings");
            if (!s) return std::unexpected(s.error());
            return save_settings(core, std::move(*s));
          }),
      row("locate_db", kInline, [core](const CommandArgs&) { return locate_db(*core); }),
      row("print_manual", kInline,
          [core](const CommandArgs& a) -> CommandAnswer {
            auto marketplace = a.text("marketplace");
            if (!marketplace) return std::unexpected(marketplace.error());
            auto cell = a.text("cell");
            if (!cell) return std::unexpected(cell.error());
            return print_manual(*core, *marketplace, *cell);
          }),
      row("repeat_last", kInline,
          [core](const CommandArgs& a) -> CommandAnswer {
            auto marketplace = a.text("marketplace");
            if (!marketplace) return std::unexpected(marketplace.error());
            // An absent or null expectedCell reaches repeat_last as an empty optional; any other
            // non-string ends the command here.
            auto expected = a.optional_text("expectedCell");
            if (!expected) return std::unexpected(expected.error());
            return repeat_last(*core, *marketplace, *expected);
          }),
      row("print_skipped", kInline, [core](const CommandArgs&) { return print_skipped(*core); }),
      row("test_print", kTask,
          [core](const CommandArgs& a) -> CommandAnswer {
            // The raw JSON is handed on, so only a missing key is refused here; whatever is wrong
            // inside the record is left to test_print_json.
            auto s = a.value("settings");
            if (!s) return std::unexpected(s.error());
            return null_answer(test_print_json(*core, *s));
          }),
      row("label_preview", kInline, label_preview_command),
      row("list_printers", kTask, [](const CommandArgs&) { return answer_text(Json(list_printers())); }),
      row("find_niimbot", kTask, [](const CommandArgs&) { return find_niimbot_command(); }),
      row("get_stats", kInline,
          [core](const CommandArgs& a) -> CommandAnswer {
            auto q = a.stats_query("query");
            if (!q) return std::unexpected(q.error());
            auto report = get_stats(*core, *q);
            if (!report) return std::unexpected(report.error());
            return answer_text(*report);
          }),
      row("export_csv", kInline,
          [core](const CommandArgs& a) -> CommandAnswer {
            auto q = a.stats_query("query");
            if (!q) return std::unexpected(q.error());
            return text_answer(export_csv(*core, *q));
          }),
      row("restore_extension", kInline, [](const CommandArgs&) { return text_answer(restore_extension()); }),
  };
}

// The outer optional tells an unknown name from a command that ran and failed: the first gives
// none, the second a value that holds the error text.
std::optional<bridge::CommandAnswer> dispatch_command(const bridge::CommandTable& table, std::string_view name,
                                                     const nlohmann::json& args) {
  const bridge::Command* command = bridge::find_command(table, name);
  if (!command) return std::nullopt;
  return command->run(args);
}

}  // namespace morvane

/*
 * Creates the shared WB state and updates its path and settings copies, each mutex guarding only
 * its own field.
 */
#include "wbdb/wb_database.h"

#include "platform/fs.h"

namespace morvane {

std::shared_ptr<WbDatabase> make_wb_database(const Settings& settings,
                                             std::optional<std::string> db_path) {
  auto wb = std::make_shared<WbDatabase>();
  set_wb_lookup_settings(*wb, settings);
  // No lock is needed, as no other thread has the object yet.
  wb->db_path = std::move(db_path);
  return wb;
}

std::optional<std::string> wb_db_path(const WbDatabase& wb) { return wb.path(); }

void set_wb_db_path(WbDatabase& wb, std::optional<std::string> path) {
  std::lock_guard lock(wb.path_mutex);
  wb.db_path = std::move(path);
}

void set_wb_lookup_settings(WbDatabase& wb, const Settings& settings) {
  {
    std::lock_guard lock(wb.window_mutex);
    wb.acceptance_window = settings.acceptance_window;
  }
  // These flags are atomics stored outside the lock, so a concurrent reader may combine the new
  // window with old flags.
  wb.acceptance_only = settings.acceptance_only;
  wb.reaccept_print = settings.reaccept_print;
}

bool is_wb_db_file(const std::string& path) {
  auto attrs = platform::file_attributes_followed(path);
  return attrs && !attrs->is_directory && !attrs->is_link;
}

}  // namespace morvane

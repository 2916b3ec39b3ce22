// The WB database state of the whole program (Core.wb): the file in use, the
// copies of the lookup settings, the probed capabilities and the open lookup
// requests.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/settings.h"

namespace morvane {

// One scanned code waiting for the lookup, with the outcome fields the scan
// worker reads.
struct WbLookupRequest {
  // Filled in by the lookup work.
};

struct WbDatabase {
  mutable std::mutex window_mutex;
  double acceptance_window = 120.0;

  mutable std::mutex path_mutex;
  std::optional<std::string> db_path;

  mutable std::mutex requests_mutex;
  std::map<std::string, WbLookupRequest> requests;

  std::atomic<std::uint32_t> wake_counter{0};
  std::atomic<bool> acceptance_only{true};
  std::atomic<bool> reaccept_print{true};
  std::atomic<bool> has_acceptance_column{true};
  std::atomic<bool> has_status_columns{true};
  std::atomic<bool> lookup_running{false};

  std::optional<std::string> path() const {
    std::lock_guard lock(path_mutex);
    return db_path;
  }
};

std::shared_ptr<WbDatabase> make_wb_database(const Settings& settings,
                                             std::optional<std::string> db_path);

// The standard place under APPDATA, then LOCALAPPDATA, when the file is there.
std::optional<std::string> locate_wb_db();

}  // namespace morvane

// The WB database state of the whole program (Core.wb): the file in use, the
// copies of the lookup settings, the probed capabilities and the open lookup
// requests. Also where the file is looked for, how it is opened and probed.
//
// The WB pickup-point application owns the file; we only ever read it, through
// a fresh read-only "immutable" connection per piece of work.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/core.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "wbdb/wb_read_memo.h"

namespace morvane {

// The goods row a request saw in its last pass: the item and its cell number.
struct WbSeenRow {
  std::string item_uid;
  std::int64_t cell = 0;

  bool operator==(const WbSeenRow&) const = default;
};

// One scanned code waiting for the lookup, with the outcome fields the scan
// worker reads. Every field is guarded by WbDatabase::requests_mutex.
struct WbLookupRequest {
  // Largest acceptance mark of the goods table when the request was created
  // (milliseconds since 1970 UTC).
  std::optional<std::int64_t> previous_max;
  std::string reason = "Товар не найден в базе WB";
  std::string cell;     // cell of a skip
  std::string mark;     // acceptance note of a skip
  std::string details;  // decision-log line of the last deciding pass
  std::optional<std::string> cell_to_print;
  std::optional<WbSeenRow> seen_row;
  platform::MonoTime deadline{};
  std::optional<platform::MonoTime> settle_deadline;
  std::uint32_t waiters = 1;
  bool done = false;
  bool pending = false;  // the code was seen in pending_goods; never cleared
  bool skip = false;
  bool reaccept = false;
};

// The rhythm of the lookup. The defaults are the program's; tests scale them
// down. Set before any lookup runs, never changed afterwards.
struct WbLookupTiming {
  std::chrono::milliseconds request_deadline{6000};  // a request ends at the latest then
  std::chrono::milliseconds worker_wait{7000};       // a worker waits at most this long
  std::chrono::milliseconds worker_poll{100};        // a worker rechecks at least this often
  std::chrono::milliseconds pass_pause{200};         // sleep after a completed pass
  std::chrono::milliseconds failed_pause{150};       // sleep after a failed pass
  std::chrono::milliseconds journal_wait{1000};      // how long a journal holds reading off
  std::chrono::milliseconds settle{1200};            // non-printing outcomes settle this long
};

struct WbDatabase {
  mutable std::mutex window_mutex;
  double acceptance_window = 120.0;  // seconds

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

  WbLookupTiming timing;

  // The last reads of the file, answered again while it stays unchanged.
  mutable WbReadMemo reads;

  std::optional<std::string> path() const {
    std::lock_guard lock(path_mutex);
    return db_path;
  }
};

std::shared_ptr<WbDatabase> make_wb_database(const Settings& settings,
                                             std::optional<std::string> db_path);

// A copy of db_path taken under its lock.
std::optional<std::string> wb_db_path(const WbDatabase& wb);
void set_wb_db_path(WbDatabase& wb, std::optional<std::string> path);
// Stores the three lookup settings' copies (start-up and save_settings).
void set_wb_lookup_settings(WbDatabase& wb, const Settings& settings);

// The file's attributes can be read with links followed and it is no folder.
bool is_wb_db_file(const std::string& path);

// APPDATA, then LOCALAPPDATA: those that are set, valid and not empty.
std::vector<std::string> wb_db_roots();
// The standard place under APPDATA, then LOCALAPPDATA, when the file is there.
std::optional<std::string> locate_wb_db();
// Bounded breadth-first search below the roots: three levels, 4000 folders in
// all, links never entered; the first file named wb_point_db.sqlite (ASCII
// case ignored).
std::optional<std::string> search_wb_db();

// The "file:" URI of a path, with "%", "?" and "#" escaped so that a path can
// never add URI parameters, ending in "?immutable=1".
std::string wb_db_uri(const std::string& path);
// Opens the file read-only and immutable; the SQLite error text on failure.
// The connection belongs to the calling thread and is closed by the handle.
std::expected<SqliteHandle, std::string> open_wb_db(const std::string& path);

inline constexpr const char* kWbDbNotFound = "База WB не найдена — укажите её в настройках";
inline constexpr const char* kWbDbNoMark = "В базе WB нет отметки о приёмке — печатаются все сканы";
// Whether a problem text says what kWbDbNoMark says: the database has no
// acceptance mark, so an acceptance cannot be told from an issue.
bool lacks_acceptance_mark(std::string_view problem);

// Checks the file in use: the problem text, empty when usable. Stores
// has_acceptance_column and has_status_columns when the table could be read.
std::string probe_wb_db(WbDatabase& wb);

}  // namespace morvane

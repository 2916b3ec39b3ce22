// The application state shared by every thread. Each member has a lock of its
// own; locks held together are taken in this order, never the reverse:
//   seen -> stats, seen -> status (the repeat paths);
//   the snapshot: status alone; then settings, db_problem, settings_problem,
//   last, skipped, update, ozon_seen, ozon_extension_version.
// No lock of Core is held while waiting for the WB database, a printer or a
// Bluetooth device; no event is sent under the status lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/channel.h"
#include "core/event_sink.h"
#include "core/marketplace_status.h"
#include "core/print_job.h"
#include "core/scan_types.h"
#include "core/settings.h"
#include "core/update_info.h"
#include "platform/clock.h"

struct sqlite3;

namespace morvane {

struct WbDatabase;

// A value with the mutex that guards it.
template <class T>
struct Guarded {
  mutable std::mutex mutex;
  T value{};

  // A copy taken under the lock.
  T copy() const {
    std::lock_guard lock(mutex);
    return value;
  }
  // Replaces the value under the lock.
  void set(T next) {
    std::lock_guard lock(mutex);
    value = std::move(next);
  }
  // Runs `change(value)` under the lock and answers what it answers.
  template <class Change>
  decltype(auto) update(Change&& change) {
    std::lock_guard lock(mutex);
    return std::forward<Change>(change)(value);
  }
};

// Locks held together: takes each lock in the order given, runs its step
// with the value as soon as that lock is held, and keeps every lock until
// the last step has run.
template <class T, class Step, class... Rest>
void hold_in_order(Guarded<T>& guarded, Step&& step, Rest&&... rest) {
  guarded.update([&](T& value) {
    std::forward<Step>(step)(value);
    if constexpr (sizeof...(Rest) > 0) hold_in_order(std::forward<Rest>(rest)...);
  });
}

// Owns an SQLite connection and closes it when released.
struct SqliteCloser {
  void operator()(sqlite3* db) const;
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

struct ScanOrder {
  std::uint64_t scan_counter = 0;     // number of the last scan the consumer numbered
  std::uint64_t applied_counter = 0;  // number of the last scan taken out to be applied
  std::map<std::uint64_t, WbLookupResult> waiting;
  bool draining = false;  // a worker is applying results; the others leave theirs here
};

// Core.app, the shell's application handle as the sink of events: written at
// most once, read without a lock.
class AppCell {
 public:
  EventSink* get() const { return ptr_.load(std::memory_order_acquire); }
  // Keeps the first handle; later calls leave it in place.
  void set(std::shared_ptr<EventSink> app);

 private:
  std::atomic<EventSink*> ptr_{nullptr};
  std::once_flag once_;
  std::shared_ptr<EventSink> owner_;
};

// The start's notices of the files that another program held through every
// try ("" for a file that was not held): settings.json left unread, and
// stats.sqlite, whose rows go to the in-memory history meanwhile. The
// held-file retries (app/held_files.h) take each file up once it is free and
// take its notice back out of Core.settings_problem.
struct HeldAtStart {
  std::string settings_notice;
  std::string stats_notice;
};

struct Core {
  std::shared_ptr<WbDatabase> wb;
  AppCell app;
  Guarded<Settings> settings;
  // The start could not read settings.json (another program held it): the
  // record is a stand-in, and no save may replace the file before it has
  // been read. Set by the start, cleared by a save; changed only under the
  // settings lock.
  std::atomic<bool> settings_file_unread{false};
  Guarded<std::string> db_problem;
  Guarded<std::string> settings_problem;
  Guarded<HeldAtStart> held_at_start;
  Guarded<SqliteHandle> stats;
  Guarded<Channel<PrintJob>::Sender> print_tx;
  std::atomic<std::uint64_t> queue_len{0};
  Guarded<std::map<std::string, LastOperation>> last;
  Guarded<std::optional<SkippedScan>> skipped;
  Guarded<std::map<std::string, platform::MonoTime>> seen;
  Guarded<ScanOrder> scan_order;
  Guarded<std::map<std::string, MarketplaceStatus>> status;
  Guarded<std::optional<UpdateInfo>> update;
  Guarded<std::optional<std::uint64_t>> ozon_seen;  // Windows FILETIME
  Guarded<std::string> ozon_extension_version;
  // Why the last quiet update was not installed, as the setup program left
  // word of it ("" when nothing failed). Set by the start before the bridge
  // and the set-up step run, never changed after: read without a lock.
  std::string update_problem;

  // A copy of the current settings taken under the lock.
  Settings settings_copy() const;
  // Emits an event when Core.app is set; dropped otherwise or on failure.
  void emit(std::string_view event, const nlohmann::ordered_json& payload) const;
};

struct CoreInit {
  Settings settings;
  std::shared_ptr<WbDatabase> wb;
  SqliteHandle stats;
  Channel<PrintJob>::Sender print_tx;
  std::string settings_problem;
  bool settings_file_unread = false;
  HeldAtStart held_at_start{};
};

std::shared_ptr<Core> make_core(CoreInit init);

// Saves the settings a change made beside the user's (a path found for this
// run): `held` is Core's record, inside the settings lock's update. Nothing is
// written while settings.json has not been read, and a failure leaves the
// record as it is for this run.
void save_settings_if_read(const Core& core, const Settings& held);

}  // namespace morvane

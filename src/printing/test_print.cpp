/*
 * Prints the sample label straight through print_label and turns work on a detached thread back
 * into a blocking call. The settings are validated before a thread is started. The thread then
 * stores its result under the mutex of a shared record and signals, and the caller waits for that
 * result.
 */
#include "printing/test_print.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "core/stats_event.h"
#include "platform/thread.h"
#include "printing/print_label.h"

namespace morvane {

namespace {

// Owned by both sides, because the printing thread may still be releasing the mutex when the
// caller returns.
struct PendingPrint {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<std::expected<void, std::string>> result;
};

// print_label blocks on the driver or the NIIMBOT job, so it gets a plain
// thread that runs nothing else.
std::expected<void, std::string> print_on_own_thread(Settings settings) {
  auto pending = std::make_shared<PendingPrint>();
  auto started = platform::spawn_detached([pending, s = std::move(settings)] {
    // Printing happens before the lock is taken, so the mutex is held only to store the result.
    auto result = print_label(s, kTestPrintText);
    std::lock_guard lock(pending->mutex);
    pending->result = std::move(result);
    pending->done.notify_all();
  });
  if (!started) return std::unexpected(std::move(started.error()));
  std::unique_lock lock(pending->mutex);
  // The predicate covers a print that finished before the wait began, as well as spurious
  // wake-ups.
  pending->done.wait(lock, [&] { return pending->result.has_value(); });
  return std::move(*pending->result);
}

}  // namespace

std::expected<void, std::string> test_print(Core& core, Settings settings) {
  if (auto problem = validate_settings(settings)) return std::unexpected(std::move(*problem));
  auto result = print_on_own_thread(std::move(settings));
  if (!result) return result;
  emit_stats_changed(core);  // sent although no row was written
  return {};
}

std::expected<void, std::string> test_print_json(Core& core, const Json& settings) {
  auto record = settings_from_json(settings);
  if (!record) return std::unexpected(std::move(record.error()));
  return test_print(core, std::move(*record));
}

}  // namespace morvane

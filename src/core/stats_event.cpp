/*
 * Writes one outcome to the statistics database and announces that the statistics changed.
 * record_event prepares the time and the code's hash, then inserts the row inside Core.stats'
 * update callback. It does not send the announcement itself; emit_stats_changed is a separate
 * call.
 */
#include "core/stats_event.h"

#include <sodium.h>
#include <sqlite3.h>

#include "core/core.h"
#include "core/events_table.h"
#include "core/sqlite_statement.h"
#include "platform/clock.h"

namespace morvane {

std::string code_hash(std::string_view code) {
  if (code.empty()) return "";
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(code.data()), code.size());
  // Two digits per byte and the closing NUL that sodium_bin2hex writes: 2 * 32 + 1 = 65.
  char hex[2 * sizeof digest + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

void record_event(Core& core, const StatsEvent& event) {
  // Time and hash first: the insert is the only work done under the lock.
  const std::string at = platform::local_time_text("%Y-%m-%dT%H:%M:%S");
  const std::string hash = code_hash(event.code);
  const std::string& insert = events_insert_statement();
  core.stats.update([&](const SqliteHandle& handle) {
    sqlite3* db = handle.get();
    // Without an open database the event is dropped silently.
    if (!db) return;
    // Declared inside the callback, so the statement is finalized before the callback returns.
    const SqliteStatement stmt = prepare_statement(db, insert);
    if (!stmt) return;  // the row is lost; writers never see a failure
    bind_text(stmt.get(), events_parameter("at"), at);
    bind_text(stmt.get(), events_parameter("code_hash"), hash);
    bind_text(stmt.get(), events_parameter("cell"), event.cell);
    bind_text(stmt.get(), events_parameter("full_address"), event.full_address);
    bind_text(stmt.get(), events_parameter("result"), event.result);
    bind_text(stmt.get(), events_parameter("error"), event.error);
    // SQLite has no boolean type, so the flag is stored as 1 or 0.
    sqlite3_bind_int(stmt.get(), events_parameter("repeat"), event.repeat ? 1 : 0);
    bind_text(stmt.get(), events_parameter("printer"), event.printer);
    bind_text(stmt.get(), events_parameter("marketplace"), event.marketplace);
    // The step's result is ignored, so a row refused here is dropped like one that could not be
    // prepared.
    sqlite3_step(stmt.get());
  });
}

void emit_stats_changed(Core& core) { core.emit("stats-changed", nullptr); }

}  // namespace morvane

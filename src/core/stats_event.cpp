#include "core/stats_event.h"

#include <sodium.h>
#include <sqlite3.h>

#include "core/core.h"
#include "core/sqlite_statement.h"
#include "platform/clock.h"

namespace morvane {

std::string code_hash(std::string_view code) {
  if (code.empty()) return "";
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(code.data()), code.size());
  char hex[2 * sizeof digest + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

void record_event(Core& core, const StatsEvent& event) {
  // Time and hash first: the insert is the only work done under the lock.
  const std::string at = platform::local_time_text("%Y-%m-%dT%H:%M:%S");
  const std::string hash = code_hash(event.code);
  std::lock_guard lock(core.stats.mutex);
  sqlite3* db = core.stats.value.get();
  if (!db) return;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db,
                         "insert into events(at,code_hash,cell,full_address,result,error,repeat,printer,"
                         "marketplace) values(?,?,?,?,?,?,?,?,?)",
                         -1, &stmt, nullptr) != SQLITE_OK)
    return;  // the row is lost; writers never see a failure
  bind_text(stmt, 1, at);
  bind_text(stmt, 2, hash);
  bind_text(stmt, 3, event.cell);
  bind_text(stmt, 4, event.full_address);
  bind_text(stmt, 5, event.result);
  bind_text(stmt, 6, event.error);
  sqlite3_bind_int(stmt, 7, event.repeat ? 1 : 0);
  bind_text(stmt, 8, event.printer);
  bind_text(stmt, 9, event.marketplace);
  sqlite3_step(stmt);
  sqlite3_finalize(stmt);
}

void emit_stats_changed(Core& core) { core.emit("stats-changed", nullptr); }

}  // namespace morvane

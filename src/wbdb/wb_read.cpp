#include "wbdb/wb_read.h"

#include "wbdb/wb_lookup.h"

namespace morvane {

namespace {

// Keeps what was read when the file was in one state all along and no
// journal said that it was being written.
bool read_one_state(const std::optional<WbFileState>& before, const std::string& path, bool journal) {
  return before && !journal && wb_file_state(path) == before;
}

void keep_read(const WbDatabase& wb, const WbReadKey& key, const WbRead& read) {
  wb.reads.keep_snapshot(key, read.snapshot);
  if (read.max_read) wb.reads.keep_previous_max(key.file, read.max);
}

}  // namespace

std::expected<LookupSnapshot, std::string> read_pass_snapshot(const WbDatabase& wb, const std::string& path,
                                                              const std::vector<std::string>& batch,
                                                              bool journal) {
  WbReadKey key{{}, batch, wb.has_acceptance_column, wb.has_status_columns};
  auto before = wb_file_state(path);
  if (before) {
    key.file = *before;
    if (auto kept = wb.reads.snapshot(key)) return std::move(*kept);
  }
  std::expected<WbRead, std::string> read;
  {
    auto db = open_wb_db(path);
    if (!db) return std::unexpected(db.error());
    wb.reads.count_read();
    read = read_snapshot_and_max(db->get(), batch, key.has_acceptance_column, key.has_status_columns);
  }
  if (!read) return std::unexpected(read.error());
  if (read_one_state(before, path, journal)) keep_read(wb, key, *read);
  return std::move(read->snapshot);
}

std::optional<std::int64_t> wb_previous_max(const WbDatabase& wb, const std::string& path, std::string_view code) {
  if (!wb.has_acceptance_column) return std::nullopt;
  auto before = wb_file_state(path);
  if (before)
    if (auto kept = wb.reads.previous_max(*before)) return *kept;
  const bool journal = wb_journal_exists(path);
  WbReadKey key{before.value_or(WbFileState{}), {std::string(code)}, true, wb.has_status_columns};
  std::optional<WbRead> read;
  std::expected<std::optional<std::int64_t>, std::string> max;
  {
    auto db = open_wb_db(path);
    if (!db) return std::nullopt;
    wb.reads.count_read();
    // The walk that takes the maximum can read this code's batch on the way:
    // the pass that follows finds it kept while the file stays as it is.
    if (!code.empty())
      if (auto r = read_snapshot_and_max(db->get(), key.batch, true, key.has_status_columns); r && r->max_read)
        read = std::move(*r);
    max = read ? std::expected<std::optional<std::int64_t>, std::string>(read->max) : previous_max_query(db->get());
  }
  if (!max) return std::nullopt;
  if (read_one_state(before, path, journal)) {
    if (read)
      keep_read(wb, key, *read);
    else
      wb.reads.keep_previous_max(key.file, *max);
  }
  return *max;
}

}  // namespace morvane

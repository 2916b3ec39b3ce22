/*
 * Holds one snapshot and one maximum, each replaced by the next one kept, and hands out copies
 * under the mutex, so an answer already taken does not change when another thread keeps a newer
 * read.
 */
#include "wbdb/wb_read_memo.h"

namespace morvane {

std::optional<LookupSnapshot> WbReadMemo::snapshot(const WbReadKey& key) const {
  std::lock_guard lock(mutex_);
  if (!snapshot_ || !(snapshot_->key == key)) return std::nullopt;
  return snapshot_->snapshot;
}

std::optional<std::optional<std::int64_t>> WbReadMemo::previous_max(const WbFileState& file) const {
  std::lock_guard lock(mutex_);
  if (!max_ || !(max_->file == file)) return std::nullopt;
  // An empty value here still counts as kept: the file was read and had no mark.
  return max_->max;
}

void WbReadMemo::keep_snapshot(WbReadKey key, LookupSnapshot snapshot) {
  std::lock_guard lock(mutex_);
  snapshot_ = KeptSnapshot{std::move(key), std::move(snapshot)};
}

void WbReadMemo::keep_previous_max(const WbFileState& file, std::optional<std::int64_t> max) {
  std::lock_guard lock(mutex_);
  max_ = KeptMax{file, max};
}

}  // namespace morvane

// The last reads of the WB file, kept while the file stays as it was. A read
// of the same batch with the same column flags from the same file state gives
// the same snapshot, and the same file state the same largest acceptance mark,
// so while nothing changed neither is read again.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "wbdb/wb_file_state.h"
#include "wbdb/wb_snapshot.h"

namespace morvane {

// What decides the answer of one batched read.
struct WbReadKey {
  WbFileState file;
  std::vector<std::string> batch;
  bool has_acceptance_column = true;
  bool has_status_columns = true;

  bool operator==(const WbReadKey&) const = default;
};

class WbReadMemo {
 public:
  // The snapshot of an earlier read with the same key.
  std::optional<LookupSnapshot> snapshot(const WbReadKey& key) const;
  // The largest acceptance mark (none included) read from this file state.
  std::optional<std::optional<std::int64_t>> previous_max(const WbFileState& file) const;

  void keep_snapshot(WbReadKey key, LookupSnapshot snapshot);
  void keep_previous_max(const WbFileState& file, std::optional<std::int64_t> max);

  // Reads that went to the file (each full read of a batch or of the mark).
  void count_read() { file_reads_.fetch_add(1); }
  std::uint64_t file_reads() const { return file_reads_.load(); }

 private:
  struct KeptSnapshot {
    WbReadKey key;
    LookupSnapshot snapshot;
  };
  struct KeptMax {
    WbFileState file;
    std::optional<std::int64_t> max;
  };
  mutable std::mutex mutex_;
  std::optional<KeptSnapshot> snapshot_;
  std::optional<KeptMax> max_;
  std::atomic<std::uint64_t> file_reads_{0};
};

}  // namespace morvane

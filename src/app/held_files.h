// The files that another program held through every try of the start
// (Core.held_at_start): settings.json, left unread with the defaults standing
// in, and stats.sqlite, whose rows went to the in-memory history. They are
// tried again in the background, a few seconds apart and without end, until
// each is in use; then its notice goes and the page is told.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "core/core.h"

namespace morvane {

// One try of settings.json while the start's read is owed: once it can be
// read, its settings (with the one-time step of the start, and a WB path this
// run found where the file names none) replace the stand-in and are put in
// force, its notice goes (a damaged file's takes its place), and "status" and
// "stats-changed" are sent so that the page takes the snapshot again. A save
// that read the file first ends the tries. True while the file is still held.
bool retry_held_settings(const std::shared_ptr<Core>& core);

// One try of stats.sqlite while the rows go to memory: once it opens, the
// rows recorded in memory are added to it (in order, all or none, under the
// statistics lock so that no row comes between), the file becomes Core's
// connection, its notice goes and "stats-changed" is sent. A file that now
// cannot be used for another reason ends the tries with that notice in place.
// True while it is still held (or its rows could not be added yet).
bool retry_held_stats(const std::shared_ptr<Core>& core);

// The pause between two rounds of tries.
inline constexpr std::chrono::milliseconds kHeldFileRetryPause{3000};

// The background loop: a round of both tries, then the pause, until nothing is
// held or a stop is asked for.
class HeldFileRetries {
 public:
  // Starts the loop on a thread of its own when the start left a file held;
  // none otherwise, or when the thread cannot be made (the file is then taken
  // up at the next start).
  static std::shared_ptr<HeldFileRetries> start(std::shared_ptr<Core> core,
                                                std::chrono::milliseconds pause = kHeldFileRetryPause);

  // No further try begins; a try under way ends by itself (the file layer's
  // few seconds). Does not wait.
  void request_stop();
  // request_stop, then waits for the loop to end.
  void stop();

 private:
  void run(const std::shared_ptr<Core>& core, std::chrono::milliseconds pause);
  // False when a stop came before the pause was over.
  bool pause_unless_stopped(std::chrono::milliseconds pause);

  std::atomic<std::uint32_t> stop_{0};
  std::atomic<std::uint32_t> ended_{0};
};

// The program's loop, started by the set-up step; the tray's "quit" asks it to
// stop without waiting for it (the process ends at once, and an ending try
// leaves no file half written).
void start_held_file_retries(std::shared_ptr<Core> core);
void stop_held_file_retries();

}  // namespace morvane

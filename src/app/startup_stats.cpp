/*
 * Opens the print history database at start-up, falling back step by step. open_stats_file tries
 * the file and, when it is damaged, moves it aside and tries once more; a null handle in its
 * result means that no file could be opened. open_stats_at_start then fills that place with a
 * temporary in-memory database, or ends the program when even that fails.
 */
#include "app/startup.h"

#include "core/fatal.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/thread.h"
#include "stats/stats_store.h"

namespace morvane {

namespace {

SqliteHandle memory_or_die() {
  auto mem = open_memory_stats_db();
  if (!mem)
    fatal("temporary stats database", "«Морвейн» не запустился: не удалось открыть даже временную историю печати.");
  return std::move(*mem);
}

}  // namespace

platform::OsResult<void> move_stats_aside(const std::string& path, const std::string& target) {
  if (auto r = platform::rename_no_replace(path, target); !r) return r;
  // SQLite finds its side files by the database's full name plus a suffix, so they must follow the
  // copy; a failed side move does not undo the main one.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    std::string from = path + suffix;
    if (platform::file_attributes(from)) (void)platform::rename_no_replace(from, target + suffix);
  }
  return {};
}

StatsFileOpen open_stats_file() {
  auto first = open_stats_db();
  if (first) return {std::move(*first), "", false};
  const std::string& reason = first.error().text;
  const std::string path = stats_db_path();
  if (first.error().busy)
    return {nullptr,
            "История печати пока ведётся в памяти (" + reason + "); её строки будут записаны в " + path +
                ", как только файл освободится",
            true};
  const std::string stamp = platform::local_time_text("%Y%m%d-%H%M%S");
  const std::string target = platform::path_with_extension(path, "corrupt-" + stamp + ".sqlite");
  // A busy or locked file may be a running instance's live history: never
  // move it, only what SQLite calls damaged.
  if (first.error().damaged && move_stats_aside(path, target)) {
    // The path is vacant now, so this can start a new file; if it fails, the notice still names
    // the copy.
    auto second = open_stats_db();
    return {second ? std::move(*second) : nullptr,
            "История печати была повреждена. Копия сохранена: " + target + " (" + reason + ")", false};
  }
  return {nullptr, "История печати недоступна; до перезапуска используется временная история (" + reason + ")",
          false};
}

OpenedStats open_stats_at_start() {
  StatsFileOpen file = open_stats_file();
  OpenedStats out;
  out.notice = std::move(file.notice);
  out.held = file.held;
  out.db = file.db ? std::move(file.db) : memory_or_die();
  return out;
}

}  // namespace morvane

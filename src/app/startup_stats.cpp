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
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    std::string from = path + suffix;
    if (platform::file_attributes(from)) (void)platform::rename_no_replace(from, target + suffix);
  }
  return {};
}

OpenedStats open_stats_at_start() {
  auto first = open_stats_db();
  if (first) return {std::move(*first), ""};
  const std::string& reason = first.error().text;
  const std::string path = stats_db_path();
  const std::string stamp = platform::local_time_text("%Y%m%d-%H%M%S");
  const std::string target = platform::path_with_extension(path, "corrupt-" + stamp + ".sqlite");
  OpenedStats out;
  // A busy or locked file may be a running instance's live history: never
  // move it, only what SQLite calls damaged.
  if (first.error().damaged && move_stats_aside(path, target)) {
    out.notice = "История печати была повреждена. Копия сохранена: " + target + " (" + reason + ")";
    auto second = open_stats_db();
    out.db = second ? std::move(*second) : memory_or_die();
  } else {
    out.notice = "История печати недоступна; до перезапуска используется временная история (" + reason + ")";
    out.db = memory_or_die();
  }
  return out;
}

}  // namespace morvane

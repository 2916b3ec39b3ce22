#include "scan/decision_log.h"

#include <mutex>
#include <optional>

#include "core/data_dir.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "text/utf8.h"

namespace morvane {

namespace {

// Check, rotate and append under one lock: two writers rotating at once could
// otherwise move a fresh file over the older generation.
std::mutex& log_mutex() {
  static auto* m = new std::mutex;
  return *m;
}

// Until when appends are tried once only (under the log's lock): set when a
// line was dropped because another program held the log.
std::optional<platform::MonoTime>& held_until() {
  static std::optional<platform::MonoTime> until;
  return until;
}

// Lines that met the log held, oldest first, for the next append (under the
// log's lock).
std::string& waiting_lines() {
  static auto* lines = new std::string;
  return *lines;
}

// `lines` with the oldest whole lines left out until it fits the limit.
void keep_newest(std::string& lines) {
  if (lines.size() <= kDecisionLogWaitingLimit) return;
  const auto cut = lines.find('\n', lines.size() - kDecisionLogWaitingLimit - 1);
  lines.erase(0, cut == std::string::npos ? lines.size() : cut + 1);
}

std::string one_line(std::string_view entry) {
  std::string out(entry);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

}  // namespace

std::string decision_log_path() { return platform::path_join(app_data_dir(), "scan_decisions.log"); }

std::string decision_log_old_path() {
  return platform::path_join(app_data_dir(), "scan_decisions.log.old");
}

void decision_log(std::string_view entry) {
  std::string line = platform::local_time_text("%Y-%m-%d %H:%M:%S");
  line += '\t';
  line += one_line(entry);
  line += '\n';
  std::string path = decision_log_path();
  std::lock_guard lock(log_mutex());
  // While the log is held the move would wait for it too: it waits for the next line.
  const bool wait = !held_until() || platform::mono_now() >= *held_until();
  if (wait) {
    if (auto attrs = platform::file_attributes(path); attrs && attrs->size > kDecisionLogLimit)
      (void)platform::move_replace_durable(path, decision_log_old_path());
  }
  (void)platform::create_dirs(app_data_dir());
  std::string& waiting = waiting_lines();
  const std::string lines = waiting + line;
  auto appended = platform::append_file(path, lines, wait);
  if (appended) {
    waiting.clear();
    held_until().reset();
  } else if (appended.error().busy) {
    // Kept in order for the next append, so that the log stays whole.
    waiting = lines;
    keep_newest(waiting);
    if (wait) held_until() = platform::mono_now() + kDecisionLogHeldPause;
  }
}

std::string code_tail(std::string_view code) { return "…" + last_chars(code, 4); }

std::string short_code(std::string_view code) {
  return code_tail(code) + " (" + std::to_string(utf8_length(code)) + " зн.)";
}

}  // namespace morvane

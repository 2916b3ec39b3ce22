#include "scan/decision_log.h"

#include <mutex>

#include "core/data_dir.h"
#include "platform/clock.h"
#include "platform/fs.h"

namespace morvane {

namespace {

// Check, rotate and append under one lock: two writers rotating at once could
// otherwise move a fresh file over the older generation.
std::mutex& log_mutex() {
  static auto* m = new std::mutex;
  return *m;
}

std::string one_line(std::string_view entry) {
  std::string out(entry);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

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
  if (auto attrs = platform::file_attributes(path); attrs && attrs->size > kDecisionLogLimit)
    (void)platform::move_replace_durable(path, decision_log_old_path());
  (void)platform::create_dirs(app_data_dir());
  (void)platform::append_file(path, line);
}

std::string code_tail(std::string_view code) {
  std::size_t start = code.size();
  int chars = 0;
  while (start > 0 && chars < 4) {
    --start;
    if (!is_continuation(code[start])) ++chars;
  }
  std::string out = "…";
  out.append(code.substr(start));
  return out;
}

std::string short_code(std::string_view code) {
  std::size_t count = 0;
  for (char c : code)
    if (!is_continuation(c)) ++count;
  return code_tail(code) + " (" + std::to_string(count) + " зн.)";
}

}  // namespace morvane

// The one writer that replaces a file through a temporary file beside it, and
// the sweep of the temporary files a killed writer left: written on the calls
// of platform/fs.h, so every backend runs the same code, with its waits for
// held files and its fault plans.
#include <atomic>
#include <optional>
#include <string>

#include "platform/fs.h"
#include "platform/process.h"

namespace morvane::platform {

namespace {

// "NAME.PID-N.tmp" for "NAME.EXT": this process and its Nth write.
std::string unique_temporary(std::string_view path) {
  static std::atomic<unsigned> writes{0};
  return path_with_extension(path,
                             std::to_string(current_process_id()) + "-" + std::to_string(writes.fetch_add(1) + 1) + ".tmp");
}

// The process id in a temporary file name of `path`'s writes
// ("settings.PID-N.tmp" for "settings.json"), or none for any other name.
std::optional<int> temporary_writer(std::string_view path, std::string_view name) {
  const std::string stem = path_with_extension(path_file_name(path), "");  // "settings."
  auto digits = [](std::string_view t) { return !t.empty() && t.find_first_not_of("0123456789") == t.npos; };
  if (name.size() < stem.size() + 4 || !name.starts_with(stem) || !name.ends_with(".tmp")) return std::nullopt;
  const std::string_view middle = name.substr(stem.size(), name.size() - stem.size() - 4);  // "PID-N"
  const auto dash = middle.find('-');
  if (dash == middle.npos || !digits(middle.substr(0, dash)) || !digits(middle.substr(dash + 1))) return std::nullopt;
  const std::string_view pid = middle.substr(0, dash);
  if (pid.size() > 9) return std::nullopt;  // no process has such an id
  return std::stoi(std::string(pid));
}

OsResult<void> write_temporary(const std::string& path, std::string_view bytes, const ReplaceOptions& options) {
  if (options.private_file) return write_file_private(path, bytes, options.durable);
  return options.durable ? write_file_durable(path, bytes) : write_file(path, bytes);
}

}  // namespace

std::expected<void, ReplaceError> write_file_replacing(std::string_view path, std::string_view bytes,
                                                       const ReplaceOptions& options) {
  const std::string tmp = options.temporary.empty() ? unique_temporary(path) : options.temporary;
  std::optional<ReplaceError> failure;
  if (auto written = write_temporary(tmp, bytes, options); !written)
    failure = ReplaceError{written.error(), tmp};
  else if (auto moved = move_replace_durable(tmp, path); !moved)
    failure = ReplaceError{moved.error(), std::string(path)};
  if (!failure) return {};
  (void)remove_file(tmp);  // a file that was never made, or was moved already, is no failure
  return std::unexpected(*failure);
}

void remove_stale_temporaries(std::string_view path) {
  const std::string folder = path_parent(path);
  auto entries = list_dir(folder.empty() ? "." : folder);
  if (!entries) return;
  for (const auto& e : *entries) {
    if (e.is_directory || e.is_link) continue;
    auto pid = temporary_writer(path, e.name);
    if (pid && !process_running(*pid)) (void)remove_file(path_join(folder, e.name));
  }
}

}  // namespace morvane::platform

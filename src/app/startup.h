// The steps of start-up that decide what the program starts with: the
// settings (with their repair) and the statistics database (with its recovery
// chain). Each gives the notice the user sees as settingsProblem.
#pragma once

#include <string>

#include "core/core.h"
#include "core/settings.h"
#include "platform/fs.h"

namespace morvane {

struct LoadedSettings {
  Settings settings;
  std::string notice;       // "" when nothing went wrong
  bool may_save = true;     // false when a damaged file could not be copied aside, or is unread
  // Another program held the file through every try: it may well be whole,
  // so the defaults stand in for it and nothing replaces it unread.
  bool unread = false;
};

// Reads settings.json in `data_dir`; a damaged file is copied to
// settings.corrupt.json and replaced by defaults with a notice; a file that
// another program holds is busy, not damaged: defaults, a notice, unread.
LoadedSettings load_settings_at_start(const std::string& data_dir);

// What reading settings.json found.
struct SettingsFileRead {
  enum class Kind { missing, read, busy, damaged } kind = Kind::missing;
  Settings settings;   // when read
  std::string reason;  // busy or damaged: why (the system's or the reader's text)
};
SettingsFileRead read_settings_file(const std::string& path);

// Copies a damaged settings file to settings.corrupt.json beside it: the
// copy's path, or the system's error.
platform::OsResult<std::string> copy_damaged_settings(const std::string& path);

// Removes the temporary files that a killed or crashed launch left beside
// settings.json and the host manifest in `data_dir` (never a running
// writer's).
void remove_crash_leftovers(const std::string& data_dir);

// The one-time step: when the kept keys lack "v2_defaults", switch autostart
// on, add the marker and save (unless saving is not allowed this run).
void apply_v2_defaults(LoadedSettings& loaded);

struct OpenedStats {
  SqliteHandle db;
  std::string notice;  // "" when the file opened at once
  // Another program held the file through every try: the rows go to memory
  // until the held-file retries (app/held_files.h) open it.
  bool held = false;
};

// Opens stats.sqlite; a damaged file is moved aside (with its journal files)
// under a time-stamped name and a fresh one made; memory serves as the last
// resort. Ends the process when even that fails.
OpenedStats open_stats_at_start();

// The file alone, with the same recovery: its connection, or none with the
// notice and whether another program holds it.
struct StatsFileOpen {
  SqliteHandle db;
  std::string notice;
  bool held = false;
};
StatsFileOpen open_stats_file();

// Moves the database aside without replacing anything; its journal files go
// along under the same stamped name, so they never pair with a fresh database.
platform::OsResult<void> move_stats_aside(const std::string& path, const std::string& target);

// Joins two notices with " · ".
std::string join_notices(const std::string& a, const std::string& b);
// `joined` with `notice` (one of the notices joined) replaced by
// `replacement`, or left out with its " · " when that is "".
std::string replace_notice(const std::string& joined, const std::string& notice, const std::string& replacement);

}  // namespace morvane

// Whether the data folder can hold the program's files, decided at start: a
// file where the folder should be, or a folder this user may not write, keeps
// every setting, every row of history, the decision log and the host manifest
// out of it.
#pragma once

#include <optional>
#include <string>

#include "app/startup.h"

namespace morvane {

// Why the folder cannot hold the program's files (the system's text), or
// none: it is made when missing, as the first save would make it, and a file
// is written into it and removed again.
std::optional<std::string> data_dir_unusable(const std::string& data_dir);

// The start's check. A usable folder: no notice. An unusable one with
// settings that the start read from it (or will, once another program lets
// go of the file): the program can print as set up, so it runs, saving
// nothing, with the notice that names the folder and the cause once. An
// unusable one without such settings could never be set up, so nothing of
// the program could work: the fatal error, which names the folder too.
std::string data_dir_notice_at_start(const std::string& data_dir, LoadedSettings& loaded);

}  // namespace morvane

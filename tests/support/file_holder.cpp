/*
 * Runs platform_helper as a second process that opens the file, and uses a ready file beside it as
 * the signal that the hold has begun. The caller must keep the returned process for as long as it
 * needs the hold.
 */
#include "support/file_holder.h"

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "support/eventually.h"
#include "support/wait_limits.h"

namespace morvane::testing {

std::unique_ptr<platform::Process> hold_elsewhere(const std::string& path, platform::HoldShare share,
                                                  std::chrono::milliseconds hold) {
  auto exe = platform::executable_path();
  if (!exe) {
    ADD_FAILURE() << exe.error().text();
    return nullptr;
  }
  const std::string helper = platform::path_join(platform::path_parent(*exe), "platform_helper.exe");
  // Removed before the start, since one left by an earlier hold would end the wait below before
  // this helper has opened anything.
  const std::string ready = path + ".held";
  (void)platform::remove_file(ready);
  auto started = platform::start_process(
      helper, {"hold", path, share == platform::HoldShare::nothing ? "nothing" : "everything",
               std::to_string(hold.count()), ready});
  if (!started) {
    ADD_FAILURE() << helper << ": " << started.error().text();
    return nullptr;
  }
  std::unique_ptr<platform::Process> holder = std::move(*started);
  const bool held = eventually([&] { return platform::file_attributes(ready).has_value(); },
                               wait_limit(std::chrono::seconds(30)), std::chrono::milliseconds(5));
  if (!held) {
    // Exit -1 here means the helper had given no exit code yet.
    ADD_FAILURE() << "the holder did not open " << path << " (exit " << holder->wait_for({}).value_or(-1) << ")";
    return nullptr;
  }
  (void)platform::remove_file(ready);
  return holder;
}

}  // namespace morvane::testing

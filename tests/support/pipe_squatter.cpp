/*
 * Starts the pipe_squatter program and talks to it through two files in the given folder: one
 * tells that the name is being served, the other collects what clients sent. The process is kept
 * only once it serves, and leave ends it.
 */
#include "support/pipe_squatter.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/fs.h"
#include "support/eventually.h"
#include "support/program.h"
#include "support/wait_limits.h"

namespace morvane::testing {

PipeSquatter::PipeSquatter(const std::string& name, const std::string& folder)
    : record_(platform::path_join(folder, "squatter-received.txt")) {
  const std::string ready = platform::path_join(folder, "squatter-ready.txt");
  (void)platform::remove_file(ready);
  (void)platform::remove_file(record_);
  auto started = platform::start_process(built_program("pipe_squatter"), {name, ready, record_});
  if (!started) {
    ADD_FAILURE() << "pipe_squatter: " << started.error().text();
    return;
  }
  std::unique_ptr<platform::Process> squatter = std::move(*started);
  // Stops early when the squatter exits, so a failed start does not use up the whole limit. The
  // next check tells the two outcomes apart.
  const bool serving = eventually(
      [&] { return platform::file_attributes(ready).has_value() || squatter->wait_for({}).has_value(); },
      wait_limit(std::chrono::seconds(30)), std::chrono::milliseconds(5));
  if (!serving || !platform::file_attributes(ready)) {
    ADD_FAILURE() << "the squatter did not take \\\\.\\pipe\\" << name << " (exit "
                  << squatter->wait_for({}).value_or(-1) << ")";
    return;
  }
  process_ = std::move(squatter);
}

// Does nothing the second time, so a test may call it and the destructor can call it again.
void PipeSquatter::leave() {
  if (!process_) return;
  process_->kill();
  EXPECT_TRUE(process_->wait_for(wait_limit(std::chrono::seconds(30))).has_value()) << "the squatter did not end";
  process_.reset();
}

std::vector<std::string> PipeSquatter::clients() const {
  std::vector<std::string> lines;
  // A record that cannot be read counts as no clients.
  std::istringstream in(platform::read_file(record_).value_or(""));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace morvane::testing

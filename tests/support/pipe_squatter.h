// Another program that took a pipe's name first (pipe_squatter, built beside
// the tests): it serves the name as its own, answers every client
// "accepted", and keeps what they sent.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/harness.h"

namespace morvane::testing {

class PipeSquatter {
 public:
  // Starts the squatter on \\.\pipe\NAME and returns once it serves the
  // name (the test fails, and running() is false, when it does not within
  // the wait limit). `folder` holds its files.
  PipeSquatter(const std::string& name, const std::string& folder);
  // Ends it, if it still runs.
  ~PipeSquatter() { leave(); }
  PipeSquatter(const PipeSquatter&) = delete;
  PipeSquatter& operator=(const PipeSquatter&) = delete;

  bool running() const { return process_ != nullptr; }
  // Ends the squatter and waits until it has gone, so the name is free.
  void leave();
  // One line per client, in order: "client:" and what it sent (without its
  // line feed).
  std::vector<std::string> clients() const;

 private:
  std::string record_;
  std::unique_ptr<platform::Process> process_;
};

}  // namespace morvane::testing

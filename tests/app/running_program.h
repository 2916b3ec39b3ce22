// The real program started in a test world, reached through its published
// loopback bridge exactly as the front end reaches it.
#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "bridge/bridge.h"
#include "bridge/commands.h"
#include "platform/harness.h"
#include "platform/sim/bridge_address.h"
#include "support/program.h"
#include "support/test_world.h"

namespace morvane::testing {

// Owns the program's process from its start to its exit, and holds the bridge address it
// published. A failed step in the constructor is recorded as a test failure and leaves that member
// empty; the test goes on, because a constructor cannot use the ASSERT macros.
class RunningProgram {
 public:
  explicit RunningProgram(const TestWorld& world) {
    auto p = platform::start_process(program_path(), {"--autostart"});
    EXPECT_TRUE(p) << (p ? "" : p.error().text());
    if (p) process_ = std::move(*p);
    EXPECT_TRUE(wait_for_action(world.platform_dir(), {{"action", "shell"}, {"do", "ready"}}));
    // Read after the ready action, since the address has to be published by then.
    auto address = platform::sim::read_published_bridge();
    EXPECT_TRUE(address) << (address ? "" : address.error());
    if (address) address_ = *address;
  }
  ~RunningProgram() {
    // Null when the start failed. Otherwise a program that does not end with 0 within 10 seconds
    // of the interrupt fails the test.
    if (!process_) return;
    process_->interrupt();
    EXPECT_EQ(process_->wait_for(std::chrono::seconds(10)), 0);
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // The command's result as the bridge sent its bytes, or its error text.
  bridge::CommandAnswer invoke(const std::string& name, const nlohmann::json& args = nlohmann::json::object()) const {
    httplib::Client c(address_.url);
    c.set_read_timeout(std::chrono::seconds(60));
    auto res = c.Post("/invoke", {{std::string(bridge::kTokenHeader), address_.token}},
                      nlohmann::json{{"cmd", name}, {"args", args}}.dump(), "application/json");
    if (!res) return std::unexpected("no answer: " + httplib::to_string(res.error()));
    const std::string& body = res->body;
    constexpr std::string_view kOk = R"({"ok":)";
    // Cuts the result out as bytes, so its key order and number format survive: {"ok":null} has 11
    // characters, and 11 - 6 - 1 leaves the 4 of null.
    if (body.starts_with(kOk) && body.ends_with("}")) return body.substr(kOk.size(), body.size() - kOk.size() - 1);
    // Parses without exceptions: a body that is not JSON gives a value that is no object and falls
    // through to the last return.
    auto j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_object() && j.contains("err") && j["err"].is_string()) return std::unexpected(j["err"].get<std::string>());
    return std::unexpected("unexpected answer: " + body);
  }
  nlohmann::json invoke_json(const std::string& name, const nlohmann::json& args = nlohmann::json::object()) const {
    auto r = invoke(name, args);
    EXPECT_TRUE(r) << name << ": " << r.error();
    return r ? nlohmann::json::parse(*r) : nlohmann::json();
  }
  const platform::BridgeAddress& address() const { return address_; }

 private:
  std::unique_ptr<platform::Process> process_;
  platform::BridgeAddress address_;
};

}  // namespace morvane::testing

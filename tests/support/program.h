// Running the built program in a test world.
#pragma once

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "support/wait_limits.h"

namespace morvane::testing {

// A program of the build folder by its target name ("morvane", "scanner"),
// with the system's suffix for programs (".exe" on Windows).
std::string built_program(const std::string& name);
// The built program (build folder's "morvane").
std::string program_path();

// The lines of actions.log under the platform folder, parsed.
std::vector<nlohmann::json> read_actions(const std::string& platform_dir);

// Waits until actions.log holds a line with these fields, looking again every
// `poll`; false on time-out (by default a safety net far above what a
// sanitizer build on a busy machine takes to start the program, scaled like
// every other wait).
bool wait_for_action(const std::string& platform_dir, const nlohmann::json& fields,
                     std::chrono::milliseconds limit = wait_limit(std::chrono::seconds(60)),
                     std::chrono::milliseconds poll = std::chrono::milliseconds(20));

// Native-messaging framing: 4-byte little-endian length, then the body.
std::string native_frame(const std::string& body);
// Splits framed output into bodies (a short tail is returned as is).
std::vector<std::string> native_unframe(const std::string& bytes);

}  // namespace morvane::testing

// The JSON files of the simulated world as the tools that show and change
// them read them. The simulations themselves take a file they cannot read
// for an empty world, which suits the program; a person or a test that left
// one half-written must hear so from a tool instead, and no tool may write an
// empty world over it.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace morvane::platform::sim {

// The file's value; none when there is no such file. Errors name the file:
// "PATH: not JSON (half-written?)", or the system's text when it cannot be read.
std::expected<std::optional<nlohmann::json>, std::string> read_world_json(const std::string& path);

// One member the file's object must give the right kind of value, if it has it.
struct WorldMember {
  const char* name;
  nlohmann::json::value_t kind;  // object or array
};

// The file does not exist, or holds an object whose listed members are of
// their kinds ("PATH: \"printers\" is not a list").
std::expected<void, std::string> check_world_object(const std::string& path,
                                                    std::initializer_list<WorldMember> members);

}  // namespace morvane::platform::sim

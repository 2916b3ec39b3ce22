// The simulated HKCU hive behind platform/registry.h.
//
// The hive is registry.json under the platform folder, read at every call
// and replaced in one step at every change, so a test or a person changes the
// world by rewriting the file (tools/registry does it from the command line):
//
//   {
//     "keys": {
//       "Software\\Microsoft\\Windows\\CurrentVersion\\Run": {
//         "Морвейн": {"type": "REG_SZ", "data": "\"C:\\app\\morvane.exe\" --autostart"},
//         "":        {"type": "REG_SZ", "data": "the default value"}
//       }
//     },
//     "faults": {
//       "deny": ["Software\\Blocked"],   keys whose open or create fails with
//                                        ERROR_ACCESS_DENIED (5)
//       "read_only": true                every write (set, delete, creating a
//                                        key) fails with ERROR_ACCESS_DENIED
//     }
//   }
//
// Keys: one object per key, named by its path below HKCU as first written;
// paths and value names match case-insensitively (ASCII, Latin-1 and Cyrillic
// letters fold as Windows folds them). A key exists when it has an entry or
// when a key below it has one; the empty path is HKCU itself.
// Values: "type" is "REG_SZ", "REG_EXPAND_SZ", "REG_MULTI_SZ", "REG_DWORD",
// "REG_BINARY" or a number. String types keep "data" as the UTF-16 text
// without its terminating NUL (REG_MULTI_SZ: the strings with "\u0000" between
// and after them); REG_DWORD keeps a number; data that is not one of these
// forms (odd length, a lone surrogate, no terminator, REG_BINARY) is kept as
// "hex" (the bytes as hexadecimal), which a test may also write to hand the
// program any bytes at all.
//
// Handles check their access rights as Windows does: a query needs
// KEY_QUERY_VALUE, a set or delete KEY_SET_VALUE. Open handles are counted
// per process so that tests see whether any leaks.
#pragma once

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace morvane::platform::sim {

// The path of registry.json.
std::string registry_json_path();
// registry.json as a value ({"keys":{},"faults":{}} when missing or unreadable).
nlohmann::json registry_read_world();
// Whether registry.json is missing or readable as the simulation reads it
// (the error names the file and what is wrong with it).
std::expected<void, std::string> registry_check_world();
// Replaces registry.json (written readable, two-space indent).
std::expected<void, std::string> registry_write_world(const nlohmann::json& world);

// Registry handles open right now in this process.
int registry_open_handles();

}  // namespace morvane::platform::sim

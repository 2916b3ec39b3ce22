// Names of parameterised cases: each case record carries a `name` in
// CamelCase, as the suites and tests are named, so a failure and CTest's list
// read as words.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace morvane::testing {

// The name generator of INSTANTIATE_TEST_SUITE_P: the case's own `name`.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

// Bytes of a case as one short quoted line for its printer (CTest shows it
// beside the name): controls, quotes and bytes above 0x7F escaped, and a long
// text cut with its length given.
inline std::string shown(std::string_view bytes) {
  constexpr std::size_t kShown = 40;
  std::string out = "\"";
  for (unsigned char c : bytes.substr(0, kShown)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c > 0x7E) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  if (bytes.size() > kShown) out += "... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

}  // namespace morvane::testing

// The tools' last word: whatever a tool did not foresee ends with one line on
// the error output and exit code 1, never an abort. The world files they
// read are checked before this (each tool names the file and what is wrong).
#pragma once

#include <cstdio>
#include <exception>

namespace morvane::tools {

template <class Body>
int guarded_main(const char* tool, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", tool, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: failed\n", tool);
  }
  return 1;
}

}  // namespace morvane::tools

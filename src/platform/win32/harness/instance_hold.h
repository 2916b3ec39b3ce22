// A copy of the program that holds the single instance and never answers,
// as one that hangs at its start does: the guard's mutex (Local\IDENTIFIER,
// as win32/instance_seat.cpp names it) taken by the test's own process,
// with no hand-over pipe served. Built into the harness library
// (win32/harness/), which no product links.
#pragma once

#include <memory>
#include <string_view>

namespace morvane::platform::win32 {

class HeldInstance {
 public:
  virtual ~HeldInstance() = default;  // lets the mutex go
};

// None when the mutex cannot be made, or another process holds it already.
std::unique_ptr<HeldInstance> hold_instance(std::string_view identifier);

}  // namespace morvane::platform::win32

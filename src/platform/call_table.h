// The seam a backend puts under the system calls a test must be able to make
// fail (a full disk on write, a refused rename, a server of another user, a
// shell that refuses the tray icon) without touching the real world: a table
// of function pointers, reached through one accessor, that is itself the
// table in use (call its entries as the table's members) and keeps the
// system's own functions beside it. Every entry starts as the system's own
// function unless the seam gives a first table of its own; only tests
// replace entries, and they put the real ones back. Not locked: replace
// entries only while no other thread makes the seam's calls.
#pragma once

namespace morvane::platform {

template <class Calls>
class CallTable : public Calls {
 public:
  explicit CallTable(const Calls& real) : CallTable(real, real) {}
  CallTable(const Calls& real, const Calls& first) : Calls(first), real_(real) {}

  // The system's own functions, whatever is in use.
  const Calls& real() const { return real_; }
  void replace(const Calls& calls) { static_cast<Calls&>(*this) = calls; }
  void restore() { replace(real_); }

 private:
  Calls real_;
};

}  // namespace morvane::platform

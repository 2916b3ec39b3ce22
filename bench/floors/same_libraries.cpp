// The floor of a start: a program that links the same libraries as the real
// one, records the same ready line as the real one's shell and ends, so its
// start is the loader's and the libraries' own.
#include "platform/observe.h"

int main() {
  morvane::platform::observe("shell", {{"do", "ready"}});
  return 0;
}

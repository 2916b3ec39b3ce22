// The floor of a start to an answering bridge: a program that links the same
// libraries as the real one, publishes a bare cpp-httplib server where the
// real one publishes its bridge, and does nothing else until it is
// interrupted.
#include <chrono>
#include <thread>

#include "bare_http.h"
#include "platform/observe.h"

int main() {
  morvane::bench::BareHttp http(R"({"ok":true})");
  if (!morvane::platform::publish_bridge({http.url(), "floor"})) return 1;
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

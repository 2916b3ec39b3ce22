// The floor of a native-messaging host: each length-prefixed message on
// standard input is answered at once with what the program's pipe server
// answers a "ping" (its requestId as replyTo), nothing relayed; the bare host
// that the benchmarks start, or register with the browser, beside the program.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/stdio.h"

int main() {
  using morvane::platform::stdin_read_exact;
  for (;;) {
    auto head = stdin_read_exact(4);
    if (!head || head->size() < 4) return 0;
    std::uint32_t len = 0;
    for (int i = 0; i < 4; ++i) len |= std::uint32_t(static_cast<unsigned char>((*head)[i])) << (8 * i);
    auto body = stdin_read_exact(len);
    if (!body || body->size() < len) return 3;
    const auto request = nlohmann::json::parse(*body, nullptr, false);
    nlohmann::json reply = {{"ok", true}, {"status", "connected"}, {"version", 1}};
    if (request.is_object() && request.contains("requestId")) reply["replyTo"] = request["requestId"];
    const std::string text = reply.dump();
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((text.size() >> (8 * i)) & 0xFF);
    if (!morvane::platform::stdout_write_flush(out + text)) return 4;
  }
}

#include "ozon/native_host.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/json_text.h"
#include "ozon/extension_id.h"
#include "ozon/ozon_message.h"
#include "platform/pipe.h"
#include "platform/stdio.h"
#include "text/utf8.h"

namespace morvane {

namespace {

using json = nlohmann::json;

// Browsers refuse host messages larger than this.
constexpr std::uint32_t kMaxMessage = 1048576;

std::string_view without_trailing_slashes(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return s;
}

json failure(std::string_view status, std::optional<std::string> error) {
  json j = {{"ok", false}, {"status", std::string(status)}};
  if (error) j["error"] = *error;
  return j;
}

json app_not_running() { return failure("app_not_running", "program_not_found"); }
json bad_response() { return failure("bad_response", std::nullopt); }

// The relay reads both directions as the pipe server reads its lines, so a
// body it refuses gets the server's own error text.
std::expected<json, std::string> parse_line(std::string_view text) {
  auto parsed = parse_json_text(text, ozon::kPipeJson);
  if (!parsed) return std::unexpected(parsed.error());
  return std::move(parsed->value);
}

enum class Exchange { ok, unreachable, too_long };

// The pipe's name is anybody's who makes it first: a server of another user,
// or another program of ours (an older copy started from another folder,
// anything that took the name), is not the program the browser started us
// for, and neither the acceptance nor its answer may pass through it. The
// program is this very file.
bool served_by_this_program(platform::PipeConnection& pipe) {
  if (!pipe.served_by_our_user()) return false;
  auto server = pipe.server_program_path();
  auto self = platform::executable_path();
  return server && self && platform::same_file_path(*server, *self);
}

// Sends one request line and reads the reply line (without what follows it).
Exchange exchange(const std::string& line, std::string& reply) {
  auto pipe = platform::pipe_connect(ozon::kPipeName);
  if (!pipe) return Exchange::unreachable;
  if (!served_by_this_program(**pipe)) return Exchange::unreachable;
  if (!(*pipe)->write_all(line)) return Exchange::unreachable;
  // A broken pipe ends the reply as the end of the stream does.
  auto got = platform::read_line(**pipe, kMaxMessage, true);
  if (got.end == platform::LineEnd::too_long) return Exchange::too_long;
  reply = std::move(got.text);
  return is_valid_utf8(reply) ? Exchange::ok : Exchange::unreachable;
}

json relay(const json& request) {
  std::string reply_line;
  switch (exchange(request.dump(-1, ' ', false, json::error_handler_t::replace) + "\n", reply_line)) {
    case Exchange::unreachable: return app_not_running();
    case Exchange::too_long: return bad_response();
    case Exchange::ok: break;
  }
  auto parsed = parse_line(reply_line);
  if (!parsed) return bad_response();
  return std::move(*parsed);
}

std::uint32_t read_le32(const std::string& b) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[3])) << 24;
}

std::string le32(std::uint32_t n) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return out;
}

}  // namespace

bool is_native_host_invocation(const std::vector<std::string>& args) {
  for (const auto& a : args)
    if (a == "--native-messaging-host") return true;
  return args.size() >= 2 &&
         without_trailing_slashes(args[1]) == without_trailing_slashes(ozon::kExtensionOrigin);
}

std::string native_host_reply(const std::string& body) {
  auto request = parse_line(body);
  if (!request) return failure("bad_request", request.error()).dump(-1, ' ', false, json::error_handler_t::replace);
  json reply = relay(*request);
  if (reply.is_object() && request->is_object() && request->contains("requestId"))
    reply["replyTo"] = (*request)["requestId"];
  std::string text = reply.dump(-1, ' ', false, json::error_handler_t::replace);
  // A reply the browser would refuse is answered as a bad response instead.
  if (text.size() > kMaxMessage) {
    json bad = bad_response();
    if (request->is_object() && request->contains("requestId")) bad["replyTo"] = (*request)["requestId"];
    text = bad.dump(-1, ' ', false, json::error_handler_t::replace);
  }
  return text;
}

int native_host_serve(const NativeHostIo& io) {
  for (;;) {
    auto len_bytes = io.read_exact(4);
    if (!len_bytes || len_bytes->size() != 4) return 0;
    std::uint32_t len = read_le32(*len_bytes);
    if (len < 2 || len > kMaxMessage) return 2;
    auto body = io.read_exact(len);
    if (!body || body->size() != len) return 3;
    std::string reply = native_host_reply(*body);
    if (!io.write_flush(le32(static_cast<std::uint32_t>(reply.size())) + reply)) return 4;
  }
}

int native_host_main() { return native_host_serve({platform::stdin_read_exact, platform::stdout_write_flush}); }

}  // namespace morvane

/*
 * Plays the programs around the one under test: the browser that receives its page, the page that
 * talks to its bridge, the browser that starts its messaging host, and an eye on its tray icon. An
 * opened address travels from the shell through the recorder's command into a file, is polled from
 * there and split into origin and code. trade_code turns that code into the token that
 * invoke_command has to send along. Failures of the HTTP and host calls come back as values, not
 * exceptions, so that a test can print them.
 */
#include "program_page.h"

#include <httplib.h>

#include <cstdlib>

#include "bridge/bridge.h"
#include "platform/fs.h"
#include "platform/harness.h"
#include "platform/win32/harness/desktop_probe.h"
#include "platform/win32/harness/url_scheme.h"
#include "support/eventually.h"
#include "support/program.h"
#include "support/wait_limits.h"

namespace morvane::testing {

using namespace std::chrono_literals;

namespace {

std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

std::optional<OpenedPage> split_page(const std::string& address) {
  const std::size_t mark = address.find("/#code=");
  if (!address.starts_with("http://127.0.0.1:") || mark == std::string::npos) return std::nullopt;
  return OpenedPage{address.substr(0, mark), address.substr(mark + 7)};
}

// A failed connection and a body that is not JSON both become {"err": text}, the shape of the
// bridge's own errors, so callers need only one check. The HTTP status is looked at only when the
// body cannot be parsed.
nlohmann::json post_json(const std::string& origin, const std::string& path, const httplib::Headers& headers,
                         const nlohmann::json& body) {
  httplib::Client c(origin);
  c.set_read_timeout(std::chrono::duration_cast<std::chrono::seconds>(wait_limit(60s)));
  auto res = c.Post(path.c_str(), headers, body.dump(), "application/json");
  if (!res) return {{"err", "no answer: " + httplib::to_string(res.error())}};
  auto j = nlohmann::json::parse(res->body, nullptr, false);
  if (j.is_discarded()) return {{"err", "HTTP " + std::to_string(res->status) + ": " + res->body}};
  return j;
}

}  // namespace

std::string beside_this_program(const char* name) {
  auto exe = platform::executable_path();
  return exe ? platform::path_join(platform::path_parent(*exe), name) : name;
}

PageRecorder::PageRecorder(std::string record_file) : record_file_(std::move(record_file)) {}

// Restores only after a successful take_over. Where there was no association before, ours is
// removed.
PageRecorder::~PageRecorder() {
  if (!taken_) return;
  if (before_) (void)platform::win32::register_url_scheme("http", *before_);
  else platform::win32::unregister_url_scheme("http");
}

bool PageRecorder::take_over() {
  // Has to be read before the registration below overwrites it.
  before_ = platform::win32::url_scheme_command("http");
  taken_ = platform::win32::register_url_scheme(
               "http", in_quotes(beside_this_program("platform_helper.exe")) + " record " + in_quotes(record_file_) +
                           " 0 \"%1\"") == 0;
  return taken_;
}

// The file's existence is the signal, so it is removed after reading; otherwise the next call
// would return the same line again.
std::optional<std::string> next_recorded_line(const std::string& file, std::chrono::milliseconds limit,
                                              const std::function<bool()>& ended) {
  std::string text;
  const bool opened = eventually(
      [&] {
        // Stops the polling with `text` still empty, which makes the result none below.
        if (ended && ended()) return true;  // nothing more comes
        auto got = platform::read_file(file);
        if (!got) return false;
        text = *got;
        return true;
      },
      wait_limit(limit), 20ms);
  if (!opened || text.empty()) return std::nullopt;
  (void)platform::remove_file(file);
  if (text.back() == '\n') text.pop_back();
  return text;
}

// The recorded line is used up even when split_page rejects it, so an unexpected address gives
// none and is not seen again.
std::optional<OpenedPage> PageRecorder::next(std::chrono::milliseconds limit, const std::function<bool()>& ended) {
  auto address = next_recorded_line(record_file_, limit, ended);
  return address ? split_page(*address) : std::nullopt;
}

// The error text is dumped JSON, so a string error keeps its quotes; an answer with neither key is
// returned whole.
std::expected<std::string, std::string> trade_code(const OpenedPage& page) {
  auto answer = post_json(page.origin, "/session", {}, {{"code", page.code}});
  if (answer.contains("ok") && answer["ok"].is_string()) return answer["ok"].get<std::string>();
  return std::unexpected(answer.contains("err") ? answer["err"].dump() : answer.dump());
}

nlohmann::json invoke_command(const OpenedPage& page, const std::string& token, const std::string& cmd,
                              const nlohmann::json& args) {
  return post_json(page.origin, "/invoke", {{std::string(bridge::kTokenHeader), token}},
                   {{"cmd", cmd}, {"args", args}});
}

// Failures are reported under "test", a key of this harness, so that they cannot pass for a reply
// of the host. Exactly one frame is accepted, so silence and a second reply both count as
// failures.
nlohmann::json host_exchange(const std::string& program, const nlohmann::json& request) {
  auto r = platform::run_process(program, {"--native-messaging-host"}, native_frame(request.dump()));
  if (!r) return {{"test", "the host did not run: " + r.error().text()}};
  if (r->exit_code != 0) return {{"test", "the host ended with " + std::to_string(r->exit_code)}};
  auto bodies = native_unframe(r->out);
  if (bodies.size() != 1) return {{"test", std::to_string(bodies.size()) + " frames: " + r->out}};
  return nlohmann::json::parse(bodies[0], nullptr, false);
}

// What wine's tray window shows in the icon's place is the program's
// picture: the accent colour #cb11ab over much of it, and white pixels of
// the printer's outline inside it (with accent on both sides across and
// along). The tray draws it on white, so white alone tells nothing.
bool tray_icon_shows_program_picture(int process_id) {
  auto at = platform::win32::tray_icon_rect_of(process_id);
  auto shot = at ? platform::win32::screen_picture(*at) : std::nullopt;
  if (!shot) return false;
  // Four bytes per pixel, row by row: in a picture 16 wide, x 3 and y 2 start at byte (2 * 16 + 3)
  // * 4 = 140.
  const auto px = [&](int x, int y) { return &shot->rgba[static_cast<std::size_t>(y * shot->width + x) * 4]; };
  const auto close_to = [](const std::uint8_t* p, int r, int g, int b, int d) {
    return std::abs(p[0] - r) <= d && std::abs(p[1] - g) <= d && std::abs(p[2] - b) <= d;
  };
  // The tolerance allows for blended edges. Accent green reaches at most 17 + 48 = 65 while white
  // needs at least 215, so no pixel can be both.
  const auto accent = [&](int x, int y) { return close_to(px(x, y), 0xcb, 0x11, 0xab, 48); };
  int accents = 0, enclosed_white = 0;
  for (int y = 0; y < shot->height; ++y)
    for (int x = 0; x < shot->width; ++x) {
      if (accent(x, y)) {
        ++accents;
        continue;
      }
      if (!close_to(px(x, y), 255, 255, 255, 40)) continue;
      bool left = false, right = false, above = false, below = false;
      // Accent anywhere on that side of the row or column is enough; it need not touch the white
      // pixel.
      for (int i = 0; i < x; ++i) left = left || accent(i, y);
      for (int i = x + 1; i < shot->width; ++i) right = right || accent(i, y);
      for (int j = 0; j < y; ++j) above = above || accent(x, j);
      for (int j = y + 1; j < shot->height; ++j) below = below || accent(x, j);
      enclosed_white += left && right && above && below;
    }
  // At least a fifth of the area has to be accent: 52 of the 256 pixels of a 16 by 16 icon. An
  // empty picture fails on the white count.
  return accents * 5 >= shot->width * shot->height && enclosed_white >= 8;
}

}  // namespace morvane::testing

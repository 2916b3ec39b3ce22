// What a user's other programs see of the running Windows program. The page
// it hands to "the browser", caught: while a PageRecorder lives, the shell's
// http association is a recorder of the test's own (platform_helper.exe
// beside the test), so every address the program opens lands in a file; the
// page's one-time code, traded on the bridge, gives the launch's token for
// commands. And the browser's side of the native-messaging host.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace morvane::testing {

// The page address the program handed to the shell, split.
struct OpenedPage {
  std::string origin;  // "http://127.0.0.1:PORT"
  std::string code;    // after "#code="
};

// A program beside this test program (morvane.exe, the recorder...).
std::string beside_this_program(const char* name);

// The line a recorder (platform_helper.exe record) wrote into `file`, once it
// has, removing the file so the next one can be waited for; none after
// `limit`, or as soon as `ended` says the program has ended.
std::optional<std::string> next_recorded_line(const std::string& file, std::chrono::milliseconds limit,
                                              const std::function<bool()>& ended = {});

class PageRecorder {
 public:
  // `record_file`: where the recorder writes the addresses.
  explicit PageRecorder(std::string record_file);
  ~PageRecorder();  // puts the http association back
  PageRecorder(const PageRecorder&) = delete;
  PageRecorder& operator=(const PageRecorder&) = delete;

  // Makes the recorder the http association: false when the shell refused.
  bool take_over();
  // The next page address opened, once it has (removed from the file, so the
  // one after it can be waited for); none after `limit`, or as soon as
  // `ended` says the program has ended.
  std::optional<OpenedPage> next(std::chrono::milliseconds limit, const std::function<bool()>& ended = {});

 private:
  std::string record_file_;
  std::optional<std::string> before_;  // the association we replaced
  bool taken_ = false;
};

// POST /session: the token, or the bridge's error text.
std::expected<std::string, std::string> trade_code(const OpenedPage& page);
// POST /invoke with the token: the whole answer ({"ok":…} or {"err":…}).
nlohmann::json invoke_command(const OpenedPage& page, const std::string& token, const std::string& cmd,
                              const nlohmann::json& args = nlohmann::json::object());

// The program started as the browser starts its native-messaging host
// (--native-messaging-host), one framed request on its input: the one
// reply, or {"test": why} when there is none.
nlohmann::json host_exchange(const std::string& program, const nlohmann::json& request);

// What wine's tray window shows in the place of the icon of the process is
// the program's picture (its accent colour around the white outline).
bool tray_icon_shows_program_picture(int process_id);

}  // namespace morvane::testing

// A program of the Win32 platform tests' own, started by them:
//   platform_helper record FILE CODE [ARGS...]  writes ARGS to FILE, one per
//       line, and exits with CODE;
//   platform_helper echo [crt]  copies native-messaging frames (4-byte
//       little-endian length, body) from standard input to standard output
//       until its end, through the platform's stdio calls (with "crt" written
//       through the C runtime's stdout instead);
//   platform_helper app-icon  prints the size of the program's own icon
//       ("32x32"), or "none": this program file carries no resources.
//   platform_helper hold FILE nothing|everything MS READY  opens FILE as another
//       program would, sharing nothing or everything, writes READY once it is
//       open, keeps it open for MS milliseconds and exits with 0.
//   platform_helper stay-on-desktop  holds the session's desktop until it is
//       ended (scripts/test-windows: the wine session's whole run).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/app_icon.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/harness.h"
#include "platform/stdio.h"
#include "platform/win32/harness/desktop_probe.h"

namespace {

using namespace morvane::platform;

int record(const std::vector<std::string>& args) {
  std::string lines;
  for (std::size_t i = 3; i < args.size(); ++i) lines += args[i] + "\n";
  const std::string tmp = args[1] + ".tmp";
  // Whole or not at all: the test waits for the file to appear.
  if (!write_file(tmp, lines) || !move_replace_durable(tmp, args[1])) return 99;
  return std::atoi(args[2].c_str());
}

int echo(bool through_crt) {
  for (;;) {
    auto header = stdin_read_exact(4);
    if (!header || header->size() < 4) return 0;
    std::uint32_t n = 0;
    for (int i = 3; i >= 0; --i) n = n * 256 + static_cast<unsigned char>((*header)[i]);
    auto body = stdin_read_exact(n);
    if (!body || body->size() < n) return 3;
    const std::string out = *header + *body;
    if (through_crt) {
      if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) return 4;
    } else if (!stdout_write_flush(out)) {
      return 4;
    }
  }
}

int app_icon() {
  auto icon = load_app_icon();
  const std::string size = icon ? std::to_string(icon->width) + "x" + std::to_string(icon->height) : "none";
  return stdout_write_flush(size) ? 0 : 4;
}

int hold(const std::vector<std::string>& args) {
  const HoldShare share = args[2] == "nothing" ? HoldShare::nothing : HoldShare::everything;
  bool ready = true;
  auto held = hold_file(args[1], share, std::chrono::milliseconds(std::atoi(args[3].c_str())),
                        [&] { ready = write_file(args[4], "held").has_value(); });
  return held && ready ? 0 : 5;
}

int stay_on_desktop() {
  if (!morvane::platform::win32::stay_on_desktop()) return 6;
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

int main(int argc, char** argv) {
  set_command_line(argc, argv);
  std::vector<std::string> args(command_line().begin() + 1, command_line().end());
  if (args.size() >= 3 && args[0] == "record") return record(args);
  if (args.size() == 1 && args[0] == "echo") return echo(false);
  if (args.size() == 2 && args[0] == "echo" && args[1] == "crt") return echo(true);
  if (args.size() == 1 && args[0] == "app-icon") return app_icon();
  if (args.size() == 5 && args[0] == "hold") return hold(args);
  if (args.size() == 1 && args[0] == "stay-on-desktop") return stay_on_desktop();
  return 2;
}

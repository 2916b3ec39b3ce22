// Standard input and output of the Win32 backend against real Win32 (under
// wine in CI): a browser's native-messaging frames pass through the platform's
// stdio calls byte for byte, in a program of the tests' own (platform_helper
// echo) started with pipes for both; so do bytes that the C runtime's stdout
// writes once the platform's calls have run (its streams are binary then).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/harness.h"
#include "support/case_name.h"

namespace morvane::platform {
namespace {

std::string frame(const std::string& body) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((body.size() >> (8 * i)) & 0xFF);
  return out + body;
}

struct EchoCase {
  const char* name;
  std::vector<std::string> args;
};
void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.name; }

class Win32Stdio : public ::testing::TestWithParam<EchoCase> {};

TEST_P(Win32Stdio, FramesPassUnchangedLineEndsCtrlZAndAllBytesIncluded) {
  auto exe = executable_path();
  ASSERT_TRUE(exe);
  std::string every_byte;
  for (int round = 0; round < 1200; ++round)  // 300 KB: many pipe buffers
    for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  // A length whose bytes are "\r\n" (0x0A0D = 2573) and "\n" alone, which
  // text mode would widen or drop; Ctrl-Z, which text mode reads as the end.
  const std::string input = frame("{\"text\":\"line\r\nnext\n\"}") + frame(std::string(2573, '\n')) +
                            frame(std::string("\x1a", 1) + "after ctrl-z\r\n") +
                            frame(std::string("\x00\r\x1a\n", 4)) + frame(every_byte);
  auto r = run_process(path_join(path_parent(*exe), "platform_helper.exe"), GetParam().args, input);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->exit_code, 0);
  ASSERT_EQ(r->out.size(), input.size());
  EXPECT_TRUE(r->out == input) << "the bytes came back changed";
}

INSTANTIATE_TEST_SUITE_P(, Win32Stdio,
                         ::testing::Values(EchoCase{"PlatformCalls", {"echo"}},
                                           EchoCase{"CRuntimeStdout", {"echo", "crt"}}),
                         testing::CaseName());

}  // namespace
}  // namespace morvane::platform

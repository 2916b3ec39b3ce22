// The line reader and the close wait that pipes, local sockets and the
// single-instance hand-over share: where a line ends, what its limit counts,
// and what an end of the stream or a failure before the line feed leaves.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_stream.h"
#include "support/case_name.h"

namespace morvane::platform {
namespace {

using morvane::testing::CaseName;
using morvane::testing::shown;

// A stream that gives its reads as scripted: a text, or a failure where the
// script holds none. Reading past the script fails too.
class ScriptedStream final : public ByteStream {
 public:
  explicit ScriptedStream(std::vector<std::optional<std::string>> reads) : reads_(reads.begin(), reads.end()) {}

  OsResult<std::string> read_some(std::size_t max) override {
    ++reads_made;
    if (reads_.empty() || !reads_.front()) {
      if (!reads_.empty()) reads_.pop_front();
      return std::unexpected(os_error_of(kOsErrorTimeout));
    }
    std::string piece = std::move(*reads_.front());
    reads_.pop_front();
    EXPECT_LE(piece.size(), max) << "the script gives more than was asked for";
    return piece;
  }
  OsResult<void> write_all(std::string_view) override { return {}; }

  int reads_made = 0;

 private:
  std::deque<std::optional<std::string>> reads_;
};

constexpr std::nullopt_t kFails = std::nullopt;

struct LineCase {
  std::string name;
  std::vector<std::optional<std::string>> reads;
  std::size_t limit;
  bool keep_newline;
  std::string text;
  LineEnd end;
  int reads_made;
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name << " limit " << c.limit << (c.keep_newline ? " keeping" : " dropping") << " the line feed:";
  for (const auto& r : c.reads) *os << " " << (r ? shown(*r) : "failure");
}

class ByteStreamReadLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ByteStreamReadLine, EndsWhereTheCaseSays) {
  const LineCase& c = GetParam();
  ScriptedStream stream(c.reads);
  StreamLine line = read_line(stream, c.limit, c.keep_newline);
  EXPECT_EQ(line.text, c.text);
  EXPECT_EQ(line.end, c.end);
  EXPECT_EQ(stream.reads_made, c.reads_made) << "the reader read on past the line's end";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ByteStreamReadLine,
    ::testing::Values(
        LineCase{"WholeLineInOneRead", {"ab\n"}, 10, false, "ab", LineEnd::line_feed, 1},
        LineCase{"LineFeedKept", {"ab\n"}, 10, true, "ab\n", LineEnd::line_feed, 1},
        LineCase{"EmptyLine", {"\n"}, 10, false, "", LineEnd::line_feed, 1},
        LineCase{"LineAcrossReads", {"a", "b", "c\n"}, 10, false, "abc", LineEnd::line_feed, 3},
        LineCase{"WhatFollowsTheLineFeedIsDropped", {"ab\ncd\n", "ef\n"}, 10, true, "ab\n", LineEnd::line_feed, 1},
        LineCase{"EndBeforeTheLineFeed", {"ab", ""}, 10, true, "ab", LineEnd::closed, 2},
        LineCase{"EndAtOnce", {""}, 10, true, "", LineEnd::closed, 1},
        LineCase{"FailureBeforeTheLineFeedKeepsWhatCame", {"ab", kFails}, 10, true, "ab", LineEnd::failed, 2},
        LineCase{"FailureAtOnce", {kFails}, 10, false, "", LineEnd::failed, 1},
        LineCase{"AtTheLimit", {"abc\n"}, 3, false, "abc", LineEnd::line_feed, 1},
        LineCase{"OverTheLimit", {"abcd\n"}, 3, false, "", LineEnd::too_long, 1},
        LineCase{"AtTheLimitWithTheLineFeedKept", {"ab\n"}, 3, true, "ab\n", LineEnd::line_feed, 1},
        LineCase{"AKeptLineFeedCountsToTheLimit", {"abc\n"}, 3, true, "", LineEnd::too_long, 1},
        LineCase{"EndAtTheLimit", {"abc", ""}, 3, true, "abc", LineEnd::closed, 2},
        LineCase{"OverTheLimitAcrossReads", {"abc", "d\n"}, 3, false, "", LineEnd::too_long, 2},
        // A peer that never sends a line feed is left once it has sent more
        // than the limit, not read on.
        LineCase{"FloodIsNotReadOn", {"ab", "cd", "ef"}, 3, false, "", LineEnd::too_long, 2}),
    CaseName{});

TEST(ByteStreamReadUntilClosed, ReadsToTheEndOfTheStream) {
  ScriptedStream stream({"left", "over", ""});
  EXPECT_TRUE(read_until_closed(stream).has_value());
  EXPECT_EQ(stream.reads_made, 3);
}

TEST(ByteStreamReadUntilClosed, AFailureIsItsAnswer) {
  ScriptedStream stream({"left", kFails, ""});
  auto closed = read_until_closed(stream);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().code, kOsErrorTimeout);
  EXPECT_EQ(stream.reads_made, 2);
}

}  // namespace
}  // namespace morvane::platform

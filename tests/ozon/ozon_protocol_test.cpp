// The reply of each kind of request line, byte for byte, over the real pipe.
#include <thread>
#include <gtest/gtest.h>

#include <string>

#include "ozon_fixture.h"
#include "platform/pipe.h"
#include "support/eventually.h"

namespace morvane::testing {
namespace {

struct LineCase {
  const char* name;
  std::string request;  // bytes sent, line feed included where wanted
  std::string reply;    // exact reply line
};

const std::string kUnknown = "{\"error\":\"unknown_type\",\"ok\":false,\"status\":\"bad_request\"}\n";
const std::string kAccepted = "{\"accepted\":true,\"ok\":true,\"status\":\"connected\"}\n";

// Json(error).dump() adds the quotes and escapes what the text needs. The members stand in
// alphabetical order, as Json writes them, because the tests compare the reply as bytes.
std::string bad_request(const std::string& error) {
  return "{\"error\":" + Json(error).dump() + ",\"ok\":false,\"status\":\"bad_request\"}\n";
}

std::string repeated(std::string_view unit, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

// Brackets that open and close in full, so depth 2 gives [[]] and depth is the one thing that can
// be wrong with the text.
std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

class OzonProtocolTest : public OzonPipeFixture {};

TEST_F(OzonProtocolTest, RepliesByteForByte) {
  // The nesting limit is 128. At that depth the text parses and fails only for having no known
  // type; the 129th opening bracket is refused at its own column. For objects each level {"a":
  // takes 5 characters, so the 129th brace stands at 128 * 5 + 1 = 641. The 100000 brackets that
  // never close get the same reply as 129, which shows that parsing stops at the limit and does
  // not run on to the missing ends.
  const LineCase cases[] = {
      {"hello", "{\"type\":\"hello\"}\n", kConnected},
      {"ping", "{\"type\":\"ping\",\"requestId\":7}\n", kConnected},
      {"white space around", " \t{\"type\" : \"ping\"}\r\n", kConnected},
      {"bytes after the line feed", "{\"type\":\"ping\"}\n{garbage", kConnected},
      {"number", "1\n", kUnknown},
      {"array", "[]\n", kUnknown},
      {"string", "\"ping\"\n", kUnknown},
      {"no type", "{}\n", kUnknown},
      {"type of other case", "{\"type\":\"Hello\"}\n", kUnknown},
      {"type upper case", "{\"type\":\"PING\"}\n", kUnknown},
      {"type padded", "{\"type\":\" ping\"}\n", kUnknown},
      {"type not a string", "{\"type\":5}\n", kUnknown},
      {"event without event", "{\"type\":\"event\"}\n", bad_request("Некорректное поле articleId")},
      {"event not an object", "{\"type\":\"event\",\"event\":[1]}\n", bad_request("Некорректное поле articleId")},
      {"128 levels", nested_arrays(128) + "\n", kUnknown},
      {"129 levels", nested_arrays(129) + "\n", bad_request("recursion limit exceeded at line 1 column 129")},
      {"very deep arrays", std::string(100000, '[') + "\n",
       bad_request("recursion limit exceeded at line 1 column 129")},
      {"129 levels of objects", repeated("{\"a\":", 129) + "1" + std::string(129, '}') + "\n",
       bad_request("recursion limit exceeded at line 1 column 641")},
      {"128 levels of objects", repeated("{\"a\":", 128) + "1" + std::string(128, '}') + "\n", kUnknown},
      {"deep inside a string does not count", "[\"" + std::string(200, '[') + "\"]\n", kUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(pipe_exchange(c.request), c.reply) << c.name;
}

TEST_F(OzonProtocolTest, ParseErrorsCarryThePosition) {
  struct ErrorCase {
    const char* name;
    std::string request;
    std::string position;
  };
  const ErrorCase cases[] = {
      {"not JSON", "hello\n", " at line 1 column 1"},
      {"text after the value", "{\"type\":\"ping\"} x\n", " at line 1 column 17"},
      {"two values", "{} {}\n", " at line 1 column 4"},
      {"empty line", "\n", " at line 2 column 1"},
      {"byte order mark", "\xEF\xBB\xBF{\"type\":\"ping\"}\n", " at line 1 column 1"},
      {"missing value", "{\"type\":}\n", " at line 1 column 9"},
  };
  for (const auto& c : cases) {
    std::string line = pipe_exchange(c.request);
    Json reply = Json::parse(line, nullptr, false);
    // Stops the test unless the reply is an object, since the lookups by key below would throw on
    // another kind of value.
    ASSERT_TRUE(reply.is_object()) << c.name << ": " << line;
    EXPECT_EQ(reply["status"], "bad_request") << c.name;
    EXPECT_EQ(reply["ok"], false) << c.name;
    std::string error = reply.value("error", "");
    EXPECT_TRUE(error.ends_with(c.position)) << c.name << ": " << error;
    // The description's wording is left open: the error must only be longer than its position and,
    // below, free of the JSON library's exception prefix.
    EXPECT_GT(error.size(), c.position.size()) << c.name << ": the description is missing";
    EXPECT_EQ(error.find("json.exception"), std::string::npos) << error;
  }
}

TEST_F(OzonProtocolTest, ClientThatLeavesWithoutALineDoesNotStopThePipe) {
  for (int i = 0; i < 3; ++i) {
    // The connection closes at the end of each pass without a byte having been sent.
    auto conn = platform::pipe_connect(kOzonPipeName);
    while (!conn) conn = platform::pipe_connect(kOzonPipeName);
  }
  // A connection that landed while the server was busy with one of those
  // clients may be dropped unanswered (on Windows its open would fail); the
  // pipe must answer again right after.
  auto ping = [] {
    // One attempt that reports a failure as an empty string and records none, so the loop below
    // can try again. pipe_exchange would fail the test on a write that does not go through.
    auto conn = platform::pipe_connect(kOzonPipeName);
    if (!conn || !(*conn)->write_all("{\"type\":\"ping\"}\n")) return std::string();
    std::string line;
    while (line.find('\n') == std::string::npos) {
      auto chunk = (*conn)->read_some(8192);
      if (!chunk || chunk->empty()) break;
      line += *chunk;
    }
    return line;
  };
  std::string reply;
  // The condition stores the answer in reply as it runs, so the exact comparison afterwards sees
  // the one that ended the wait. Any bytes end it, even half a line, and that comparison then
  // fails.
  EXPECT_TRUE(eventually([&] { return !(reply = ping()).empty(); }, std::chrono::seconds(20), std::chrono::milliseconds(5)));
  EXPECT_EQ(reply, kConnected);
}

// Unlike the answer to a ping, this reply carries accepted and no version.
TEST_F(OzonProtocolTest, AcceptedEventReply) {
  EXPECT_EQ(pipe_exchange(event_message(valid_event("e-1")).dump() + "\n"), kAccepted);
}

}  // namespace
}  // namespace morvane::testing

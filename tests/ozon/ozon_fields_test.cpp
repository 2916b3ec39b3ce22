// The field rules of an acceptance event, checked through the real pipe: each
// case changes one member of a valid event and expects its reply.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ozon_fixture.h"

namespace morvane::testing {
namespace {

// Zero copies give an empty string. Ж takes two bytes in UTF-8, so 64 copies make 128 bytes: the
// cases built this way tell a limit counted in characters from one counted in bytes.
std::string repeat_text(std::string_view unit, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

struct FieldCase {
  const char* name;
  const char* key;
  std::optional<Json> value;  // none: the member is removed
  const char* error;           // nullptr: the event is accepted
};

class OzonFieldsTest : public OzonPipeFixture {};

TEST_F(OzonFieldsTest, EachRuleOfEachField) {
  // Limits come in pairs, the longest value that passes and the next one that fails, such as 30
  // and 31 digits or 64 and 65 letters. articleId has two errors: the one with "поле" for a value
  // that is missing, blank, too long or not a string, the other for text that fits but holds
  // something besides ASCII digits. White space at the ends is trimmed before these checks, while
  // a tab or line feed inside a shelf address fails them.
  const FieldCase cases[] = {
      {"article padded", "articleId", " 0123 ", nullptr},
      {"article 30 digits", "articleId", std::string(30, '7'), nullptr},
      {"article 31 digits: length first", "articleId", std::string(31, '7'), "Некорректное поле articleId"},
      {"article with a letter", "articleId", "12a", "Некорректный articleId"},
      {"article inner space", "articleId", "12 3", "Некорректный articleId"},
      {"article full-width digits", "articleId", "１２３", "Некорректный articleId"},
      {"article a number", "articleId", 123, "Некорректное поле articleId"},
      {"article missing", "articleId", std::nullopt, "Некорректное поле articleId"},
      {"article only white space", "articleId", " \t\u3000 ", "Некорректное поле articleId"},
      {"occurredAt 40", "occurredAt", std::string(40, 'x'), nullptr},
      {"occurredAt 41", "occurredAt", std::string(41, 'x'), "Некорректное поле occurredAt"},
      {"occurredAt missing", "occurredAt", std::nullopt, "Некорректное поле occurredAt"},
      {"eventId 100", "eventId", std::string(100, 'e'), nullptr},
      {"eventId 101", "eventId", std::string(101, 'e'), "Некорректное поле eventId"},
      {"eventId empty", "eventId", "", "Некорректное поле eventId"},
      {"shelf 64 Cyrillic letters", "shelfAddress", repeat_text("Ж", 64), nullptr},
      {"shelf 65 Cyrillic letters", "shelfAddress", repeat_text("Ж", 65), "Некорректное поле shelfAddress"},
      {"shelf inner tab", "shelfAddress", "A\t12", "Некорректное поле shelfAddress"},
      {"shelf inner line feed", "shelfAddress", "A\n12", "Некорректное поле shelfAddress"},
      {"shelf tab and line feed at the ends", "shelfAddress", "\tA-12\n", nullptr},
      {"shelf Unicode spaces at the ends", "shelfAddress", "\u00a0\u2028A-12\u3000\u0085", nullptr},
      {"shelf DEL allowed", "shelfAddress", "A\x7f" "12", nullptr},
      {"shelf a number", "shelfAddress", 12, "Некорректное поле shelfAddress"},
      {"address 64", "address", repeat_text("д", 64), nullptr},
      {"address 65", "address", repeat_text("д", 65), "Некорректное поле address"},
      {"address missing", "address", std::nullopt, "Некорректное поле address"},
      {"address null", "address", Json(nullptr), "Некорректное поле address"},
  };
  // Gives the cases ids of their own, field-0, field-1 and so on, so an accepted event is not
  // followed by another with the same id. The eventId cases then overwrite it.
  int n = 0;
  for (const auto& c : cases) {
    Json event = valid_event("field-" + std::to_string(n++));
    // An empty optional erases the member, while Json(nullptr) is a value and is sent as null. The
    // address rows cover both, and both must be refused.
    if (c.value)
      event[c.key] = *c.value;
    else
      event.erase(c.key);
    Json reply = pipe_request(event_message(event));
    if (c.error) {
      EXPECT_EQ(reply, (Json{{"error", c.error}, {"ok", false}, {"status", "bad_request"}})) << c.name;
    } else {
      EXPECT_EQ(reply, (Json{{"accepted", true}, {"ok", true}, {"status", "connected"}})) << c.name;
    }
  }
}

// With address and occurredAt both broken the reply names occurredAt; breaking articleId too moves
// the error there. So the server checks articleId, occurredAt, address in that order, not in the
// alphabetical order in which Json keeps the members.
TEST_F(OzonFieldsTest, FirstFailingFieldInOrderWins) {
  Json event = valid_event("order");
  event["address"] = 1;
  event["occurredAt"] = "";
  EXPECT_EQ(pipe_request(event_message(event))["error"], "Некорректное поле occurredAt");
  event["articleId"] = "x";
  EXPECT_EQ(pipe_request(event_message(event))["error"], "Некорректный articleId");
}

TEST_F(OzonFieldsTest, RejectedEventLeavesNoTrace) {
  Json event = valid_event("rejected");
  event["shelfAddress"] = "A\t1";
  // The reply is not compared, but waiting for it puts the two checks below after the server's
  // decision.
  pipe_request(event_message(event));
  EXPECT_TRUE(rows().empty());
  EXPECT_TRUE(take_jobs().empty());
  // The id was not stored: the corrected event goes through.
  event["shelfAddress"] = "A-1";
  pipe_request(event_message(event));
  EXPECT_EQ(take_jobs().size(), 1u);
}

TEST_F(OzonFieldsTest, TrimmedValuesAreWhatIsUsed) {
  Json event = valid_event("trimmed");
  event["articleId"] = " 0123 ";
  event["shelfAddress"] = "\u3000B-7 ";
  event["address"] = " Полный адрес\t";
  pipe_request(event_message(event));
  auto jobs = take_jobs();
  ASSERT_EQ(jobs.size(), 1u);
  // The leading zero must survive, so an article has to be handled as text and not as a number.
  EXPECT_EQ(jobs[0].code, "0123");
  EXPECT_EQ(jobs[0].cell, "B-7");
  EXPECT_EQ(jobs[0].full_address, "Полный адрес");
}

}  // namespace
}  // namespace morvane::testing

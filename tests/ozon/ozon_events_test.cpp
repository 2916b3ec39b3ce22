// What becomes of valid acceptance events: printing, the label text, skips of
// received items, test mode, refusals, and the two de-duplication windows.
// Rows and statuses are read back from the statistics file and Core.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>

#include "core/recent_scans.h"
#include "core/stats_event.h"
#include "core/update_info.h"
#include "ozon/ozon_event_handling.h"
#include "ozon_fixture.h"
#include "platform/clock.h"
#include "printing/print_refusal.h"
#include "stats/stats_store.h"

namespace morvane::testing {
namespace {

// Sends acceptance events through the pipe and compares four results: the reply, the queued print
// jobs, the statistics rows and the Ozon status in Core. The reply is the same acceptance whether
// the event was printed, skipped, refused or recognised as a duplicate, so the outcome has to be
// read from the other three. Two windows share Core's seen map, one keyed by event id and one by
// article and address. Tests that look at one of them use fresh ids or set duplicates to 0 to keep
// the other out of the way.
const Json kAccepted = {{"accepted", true}, {"ok", true}, {"status", "connected"}};

// The monotonic clock moved by hand; the wall clock stays real.
class ManualClock {
 public:
  ManualClock() {
    // The override reads this object through the captured pointer, so the destructor has to remove
    // it before the members are gone.
    platform::set_clock_override({[this] { return base_ + std::chrono::milliseconds(offset_ms_.load()); }, {}});
  }
  ~ManualClock() { platform::set_clock_override({}); }
  void advance(std::chrono::milliseconds by) { offset_ms_ += by.count(); }
  platform::MonoTime now() const { return base_ + std::chrono::milliseconds(offset_ms_.load()); }

 private:
  // Starting an hour ahead keeps a time such as now() minus 601 seconds above zero, even where the
  // steady clock counts from a recent boot.
  platform::MonoTime base_ = std::chrono::steady_clock::now() + std::chrono::hours(1);
  // Atomic so that another thread may read the clock while the test moves it.
  std::atomic<long long> offset_ms_{0};
};

class OzonEventsTest : public OzonPipeFixture {
 protected:
  Json send(const Json& event) { return pipe_request(event_message(event)); }
};

TEST_F(OzonEventsTest, ValidEventQueuesTheShelfLabel) {
  EXPECT_EQ(send(valid_event("p-1")), kAccepted);
  auto jobs = take_jobs();
  // The label carries the shelf address here, while the full address travels beside it in the same
  // job.
  EXPECT_EQ(jobs, (std::vector<PrintJob>{{"ozon", "123456", "A-12", "Склад 1, стеллаж 4, A-12", false}}));
  auto status = ozon_status();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->kind, "queued");
  // The print worker writes the row later; nothing is written here.
  EXPECT_TRUE(rows().empty());
}

TEST_F(OzonEventsTest, AddressFormatChoosesTheLabelText) {
  // Only the exact word "full" selects the whole address; the capitalised and the empty value both
  // fall back to the shelf address.
  const std::pair<const char*, const char*> cases[] = {
      {"full", "Склад 1, стеллаж 4, A-12"}, {"shelf", "A-12"}, {"Full", "A-12"}, {"", "A-12"}};
  int n = 0;
  for (const auto& [format, label] : cases) {
    with_settings([&](Settings& s) {
      s.ozon_address_format = format;
      // All four events name the same article and address, so with a window open the later ones
      // would be repeats and queue no job.
      s.duplicates = 0;
    });
    send(valid_event("fmt-" + std::to_string(n++)));
    auto jobs = take_jobs();
    ASSERT_EQ(jobs.size(), 1u) << format;
    EXPECT_EQ(jobs[0].cell, label) << format;
  }
}

TEST_F(OzonEventsTest, AlreadyReceivedItemIsSkippedUnlessPrintingReceivedIsOn) {
  Json event = valid_event("r-1");
  event["alreadyReceived"] = true;
  with_settings([](Settings& s) { s.test_mode = true; });  // the skip comes before test mode
  EXPECT_EQ(send(event), kAccepted);
  EXPECT_TRUE(take_jobs().empty());
  EXPECT_EQ(rows(), (std::vector{row_of({.code = "123456",
                                           .cell = "A-12",
                                           .full_address = "Склад 1, стеллаж 4, A-12",
                                           .result = "skipped",
                                           .error = "Товар уже был принят",
                                           .marketplace = "ozon"})}));
  auto status = ozon_status();
  ASSERT_TRUE(status);
  EXPECT_EQ(untimed(*status), (MarketplaceStatus{"skipped", "A-12", "Товар уже принят — печать пропущена",
                                                 "Ячейка A-12 · полный адрес Склад 1, стеллаж 4, A-12", ""}));
  auto names = event_names();
  // Exactly one event of each kind is expected, the status before the notice about the statistics.
  EXPECT_EQ(names, (std::vector<std::string>{"status", "stats-changed"}));

  with_settings([](Settings& s) {
    s.test_mode = false;
    s.ozon_print_received = true;
    s.duplicates = 0;
  });
  // A new id is needed because r-1 stays remembered even though its item was skipped.
  event["eventId"] = "r-2";
  send(event);
  EXPECT_EQ(take_jobs().size(), 1u);
}

TEST_F(OzonEventsTest, AlreadyReceivedOfAnotherTypeCountsAsFalse) {
  // Only a JSON true marks an item as received; the text "true", the number 1 and null all print
  // as usual.
  for (Json value : {Json("true"), Json(1), Json(nullptr)}) {
    // The dumped value makes each id different, such as rt-1 and rt-null, so no event is taken for
    // a resend of the previous one.
    Json event = valid_event("rt-" + value.dump());
    event["alreadyReceived"] = value;
    with_settings([](Settings& s) { s.duplicates = 0; });
    send(event);
    EXPECT_EQ(take_jobs().size(), 1u) << value.dump();
  }
  EXPECT_TRUE(rows().empty());
}

TEST_F(OzonEventsTest, TestModeReportsInsteadOfPrinting) {
  with_settings([](Settings& s) {
    s.test_mode = true;
    // With the full format the row and the status must show the chosen label text, which differs
    // from the shelf address.
    s.ozon_address_format = "full";
  });
  EXPECT_EQ(send(valid_event("t-1")), kAccepted);
  EXPECT_TRUE(take_jobs().empty());
  EXPECT_EQ(rows(), (std::vector{row_of({.code = "123456",
                                           .cell = "Склад 1, стеллаж 4, A-12",  // the label text
                                           .full_address = "Склад 1, стеллаж 4, A-12",
                                           .result = "test",
                                           .error = "напечаталось бы — приёмка в Ozon",
                                           .marketplace = "ozon"})}));
  auto status = ozon_status();
  ASSERT_TRUE(status);
  EXPECT_EQ(untimed(*status),
            (MarketplaceStatus{"test", "Склад 1, стеллаж 4, A-12", "Проверка: напечаталось бы",
                               "приёмка в Ozon · печать выключена режимом проверки", ""}));
}

// A refusal is not reported to the extension, which still gets the ordinary acceptance. The reason
// goes into a skipped row and a denied status instead.
TEST_F(OzonEventsTest, RefusedPrintIsRecordedAsDenied) {
  struct RefusalCase {
    const char* name;
    std::function<void(Core&)> arrange;
    std::string shelf;
    // Row and status texts are separate fields because the mandatory update is worded in lower
    // case in the row and with a capital in the status.
    std::string row_error;
    std::string status_detail;
  };
  const std::string full_queue = "Очередь печати заполнена (100 заданий). Проверьте принтер и повторите позже";
  const std::string bad_cell = "Номер ячейки слишком длинный или содержит недопустимые символы";
  const RefusalCase cases[] = {
      {"control character in the label", [](Core&) {}, "A\u0085" "1", bad_cell, bad_cell},
      {"queue full", [](Core& c) { c.queue_len = 100; }, "A-1", full_queue, full_queue},
      {"mandatory update",
       [](Core& c) {
         // Undoes the previous case; with 100 jobs still counted, the full queue could be the
         // reason for the refusal.
         c.queue_len = 0;
         std::lock_guard lock(c.update.mutex);
         c.update.value = UpdateInfo{"9.9.9", "", true, false, "downloading", ""};
       },
       "A-1", "нужно обновить программу", "Нужно обновить программу"},
  };
  int n = 0;
  for (const auto& c : cases) {
    c.arrange(*core_);
    // The cases set the queue length by hand, so the fixture's own count has to follow it.
    jobs_taken_ = core_->queue_len;
    Json event = valid_event("deny-" + std::to_string(n++));
    event["shelfAddress"] = c.shelf;
    // The increment above has already happened, so the first case sends event deny-0 with article
    // 1.
    event["articleId"] = std::to_string(n);  // no repeat between cases
    EXPECT_EQ(send(event), kAccepted) << c.name;
    auto all = rows();
    ASSERT_FALSE(all.empty()) << c.name;
    // Rows pile up over the cases, so only the last one belongs to the current case.
    EXPECT_EQ(all.back(), row_of({.code = std::to_string(n),
                                  .cell = c.shelf,
                                  .full_address = "Склад 1, стеллаж 4, A-12",
                                  .result = "skipped",
                                  .error = c.row_error,
                                  .marketplace = "ozon"}))
        << c.name;
    auto status = ozon_status();
    ASSERT_TRUE(status) << c.name;
    EXPECT_EQ(untimed(*status), (MarketplaceStatus{"denied", c.shelf, "Печать пропущена", c.status_detail, ""}))
        << c.name;
  }
}

// The label that is refused when printing gives a test row here, so test mode settles the outcome
// before the label's characters can.
TEST_F(OzonEventsTest, ControlCharacterLabelInTestModeIsATestReport) {
  with_settings([](Settings& s) { s.test_mode = true; });
  Json event = valid_event("t-ctl");
  event["shelfAddress"] = "A\u0085" "1";
  send(event);
  auto all = rows();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].result, "test");
}

// The prefix is removed as often as it stands at the very start, so two in a row both go, while
// one further inside the text stays.
TEST(OzonRefusalText, LeadingUnavailablePrefixesGo) {
  const std::pair<const char*, const char*> cases[] = {
      {"Печать недоступна: нужно обновить программу", "нужно обновить программу"},
      {"Печать недоступна: Печать недоступна: x", "x"},
      {"Очередь печати остановлена", "Очередь печати остановлена"},
      {"x Печать недоступна: y", "x Печать недоступна: y"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(strip_unavailable_prefix(in), out) << in;
}

TEST_F(OzonEventsTest, SameEventIdWithinTenMinutesHasNoEffect) {
  ManualClock clock;
  // Switches the article and address window off, leaving the event id as the only thing that can
  // stop a print.
  with_settings([](Settings& s) { s.duplicates = 0; });
  send(valid_event("same"));
  EXPECT_EQ(take_jobs().size(), 1u);
  Json other = valid_event("same");
  // A different article under the same id shows that the id alone decides.
  other["articleId"] = "999";
  clock.advance(std::chrono::seconds(599));
  EXPECT_EQ(send(other), kAccepted);
  EXPECT_TRUE(take_jobs().empty());
  EXPECT_TRUE(rows().empty());
  // The window runs from the first handling, not from the resends.
  clock.advance(std::chrono::seconds(1));
  // The event is now exactly 600 seconds old and counts as new, so the window does not include its
  // upper end.
  send(other);
  EXPECT_EQ(take_jobs().size(), 1u);
}

TEST_F(OzonEventsTest, EventIdIsKeptWhateverTheOutcome) {
  with_settings([](Settings& s) { s.duplicates = 0; });
  Json received = valid_event("kept-1");
  received["alreadyReceived"] = true;
  send(received);
  send(received);
  // Two sends leave one row, because the second met the id remembered by the skip.
  EXPECT_EQ(rows().size(), 1u);

  with_settings([](Settings& s) { s.test_mode = true; });
  send(valid_event("kept-2"));
  send(valid_event("kept-2"));
  // The skipped row is still counted, so a single test row makes two; a third would mean the
  // resend was handled.
  EXPECT_EQ(rows().size(), 2u);
}

TEST_F(OzonEventsTest, SameArticleAndAddressWithinDuplicatesIsARepeat) {
  ManualClock clock;
  send(valid_event("d-1"));
  clock.advance(std::chrono::seconds(2));
  EXPECT_EQ(send(valid_event("d-2")), kAccepted);
  EXPECT_EQ(take_jobs().size(), 1u);
  EXPECT_EQ(rows(), (std::vector{row_of({.code = "123456",
                                           .cell = "A-12",
                                           .full_address = "Склад 1, стеллаж 4, A-12",
                                           .result = "repeat",
                                           .error = "Мгновенный дубль",
                                           .repeat = true,
                                           .marketplace = "ozon"})}));
  // The repeat key is refreshed by the repeat: 4 s after it is still within 5 s.
  clock.advance(std::chrono::seconds(4));
  // This comes 6 seconds after d-1 but 4 after d-2, so it is a repeat only because d-2 renewed the
  // time.
  send(valid_event("d-3"));
  EXPECT_EQ(rows().size(), 2u);
  clock.advance(std::chrono::seconds(5));
  // Exactly 5 seconds after d-3 the window has closed, and the item prints again.
  send(valid_event("d-4"));
  EXPECT_EQ(take_jobs().size(), 1u);
  // Another address is another item.
  Json other = valid_event("d-5");
  // The shelf address and article stay the same; the full address is the part of the repeat key
  // that changes.
  other["address"] = "Другой адрес";
  send(other);
  EXPECT_EQ(take_jobs().size(), 1u);
}

TEST_F(OzonEventsTest, DuplicatesZeroNeverRepeats) {
  ManualClock clock;
  with_settings([](Settings& s) { s.duplicates = 0; });
  // The clock stands still between the two sends, so a window of any length above zero would catch
  // the second.
  send(valid_event("z-1"));
  send(valid_event("z-2"));
  EXPECT_EQ(take_jobs().size(), 2u);
  EXPECT_TRUE(rows().empty());
}

TEST_F(OzonEventsTest, OldEntriesOfTheSeenMapAreDropped) {
  ManualClock clock;
  {
    // The block releases the lock before send, since handling the event works on the same map.
    std::lock_guard lock(core_->seen.mutex);
    auto& seen = core_->seen.value;
    // Age alone decides, whatever the key's prefix: 600 and 601 seconds are dropped, 599 stays,
    // and so does a time ahead of the clock.
    remember_scan(seen, "wb|old", clock.now() - std::chrono::seconds(600));
    remember_scan(seen, "ozon-event|old", clock.now() - std::chrono::seconds(601));
    remember_scan(seen, "wb|young", clock.now() - std::chrono::seconds(599));
    remember_scan(seen, "wb|ahead", clock.now() + std::chrono::seconds(30));
  }
  // Handling one event both clears out the old entries and adds its own two keys, one for the
  // event id and one for the article with its address.
  send(valid_event("purge"));
  std::lock_guard lock(core_->seen.mutex);
  std::vector<std::string> keys;
  for (const auto& [key, at] : core_->seen.value) keys.push_back(key);
  // The comparison depends on the map giving its keys in sorted order.
  EXPECT_EQ(keys, (std::vector<std::string>{"ozon-event|purge", "ozon|123456|Склад 1, стеллаж 4, A-12", "wb|ahead",
                                            "wb|young"}));
}

TEST_F(OzonEventsTest, ManyEventsKeepTheSeenMapBounded) {
  ManualClock clock;
  with_settings([](Settings& s) { s.test_mode = true; });
  for (int i = 0; i < 20; ++i) {
    Json event = valid_event("b-" + std::to_string(i));
    // Different articles make every event add a repeat key of its own instead of renewing an
    // earlier one.
    event["articleId"] = std::to_string(i);
    send(event);
    clock.advance(std::chrono::seconds(100));
  }
  std::lock_guard lock(core_->seen.mutex);
  // Two keys per event, and only events of the last 600 s stay.
  EXPECT_LE(core_->seen.value.size(), 12u);
}

}  // namespace
}  // namespace morvane::testing

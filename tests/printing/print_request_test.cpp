// request_print and the test-mode report, without a worker: the jobs stay in
// the channel where the test can read them.
#include <atomic>
#include <thread>

#include "printing/print_request.h"
#include "printing_fixture.h"

namespace morvane::testing {
namespace {

// Calls request_print and record_test_result and checks what they leave behind: the queue count,
// the last operation of each marketplace, its status, the events sent and the job in the channel.
// With no worker to take jobs, a test receives them itself or sets queue_len by hand. A bad cell
// or a mandatory update is refused before anything is recorded, whereas a closed channel comes to
// light only after the record is made. The test-mode report goes past the queue and leaves just a
// stats row and a status.
constexpr const char* kEmpty = "Введите номер ячейки";
constexpr const char* kBad = "Номер ячейки слишком длинный или содержит недопустимые символы";
constexpr const char* kFull =
    "Очередь печати заполнена (100 заданий). Проверьте принтер и повторите позже";

std::string repeat_text(const std::string& piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

class RequestPrint : public PrintingTest {
 protected:
  // The status is looked up for "wb" alone, so a caller has to make its refused request for that
  // marketplace.
  void expect_nothing_changed() {
    EXPECT_EQ(core_->queue_len.load(), 0u);
    EXPECT_TRUE(events_.all().empty());
    EXPECT_FALSE(status("wb").has_value());
    std::lock_guard lock(core_->last.mutex);
    EXPECT_TRUE(core_->last.value.empty());
  }
};

// The cell is a std::string and not a char pointer because one case holds a NUL byte, at which a C
// string would end.
struct RefusedCell {
  const char* name;
  std::string cell;
  const char* text;
};

TEST_F(RequestPrint, RefusedCellsChangeNothing) {
  // White space alone gets the "empty" text even with a tab or U+0085 in it, yet the same
  // characters beside digits get the "bad" text: emptiness is decided first, control characters
  // after. The NUL case passes the length 3, without which the string would stop after "1".
  const std::vector<RefusedCell> cases = {
      {"empty", "", kEmpty},
      {"spaces", "   ", kEmpty},
      {"unicode white space only", "\u00A0 \u3000\t\u0085", kEmpty},
      {"65 Cyrillic letters", repeat_text("Я", 65), kBad},
      {"tab inside", "12\t3", kBad},
      {"line feed at the end", "123\n", kBad},
      {"tab at the start", "\t123", kBad},
      {"DEL", "12\x7f", kBad},
      {"U+0085 at the end", "123\u0085", kBad},
      {"U+009F", "1\u009F2", kBad},
      {"NUL", std::string("1\0002", 3), kBad},
      {"not UTF-8", "12\xff", kBad},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = request_print(*core_, PrintJob{"wb", "code", c.cell, c.cell, false});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.text);
    expect_nothing_changed();
  }
}

TEST_F(RequestPrint, AcceptedCellsKeepTheirSpaces) {
  // The limit of 64 counts characters and not bytes: 64 Cyrillic letters take 128 bytes in UTF-8
  // and still pass. A no-break space inside the cell passes too, as it is not a control character.
  const std::vector<std::string> cells = {repeat_text("Я", 64), "  A-12 ", "1\u00A02",
                                          repeat_text("9", 64)};
  for (const auto& cell : cells) {
    SCOPED_TRACE(cell);
    ASSERT_TRUE(request_print(*core_, PrintJob{"ozon", "art", cell, "full " + cell, false}).has_value());
    // Taking the job out here lets the next round receive its own job and not this one.
    auto job = print_rx_->recv();
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(job->cell, cell);
    EXPECT_EQ(status("ozon")->cell, cell);
    std::lock_guard lock(core_->last.mutex);
    EXPECT_EQ(core_->last.value.at("ozon").cell, cell);
  }
}

TEST_F(RequestPrint, AcceptedRequestRecordsQueuesAndAnnounces) {
  ASSERT_TRUE(request_print(*core_, PrintJob{"wb", "CODE1", " 17 ", "addr", true}).has_value());

  EXPECT_EQ(core_->queue_len.load(), 1u);
  auto job = print_rx_->recv();
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(*job, (PrintJob{"wb", "CODE1", " 17 ", "addr", true}));
  {
    std::lock_guard lock(core_->last.mutex);
    const LastOperation& op = core_->last.value.at("wb");
    EXPECT_EQ(op.code, "CODE1");
    EXPECT_EQ(op.cell, " 17 ");
    EXPECT_EQ(op.full_address, "addr");
  }
  auto st = status("wb");
  ASSERT_TRUE(st.has_value());
  EXPECT_EQ(st->kind, "queued");
  EXPECT_EQ(st->cell, " 17 ");
  EXPECT_EQ(st->title, "Печатаю…");
  // The two spaces on either side of 17 are right: the sentence's own space stands next to the one
  // kept from the cell " 17 ".
  EXPECT_EQ(st->detail, "Ячейка  17  отправлена на принтер");
  EXPECT_EQ(st->at.size(), 8u);

  auto log = events_.all();
  // The new count is announced before the status, and its payload is the bare number.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].name, "queue");
  EXPECT_EQ(log[0].payload.dump(), "1");
  EXPECT_EQ(log[1].name, "status");
  EXPECT_EQ(log[1].payload["marketplace"], "wb");
  EXPECT_EQ(log[1].payload["status"]["kind"], "queued");
}

TEST_F(RequestPrint, NewerRequestReplacesLastOperationOfItsMarketplaceOnly) {
  ASSERT_TRUE(request_print(*core_, PrintJob{"wb", "a", "1", "1", false}).has_value());
  ASSERT_TRUE(request_print(*core_, PrintJob{"ozon", "b", "2", "full 2", false}).has_value());
  ASSERT_TRUE(request_print(*core_, PrintJob{"wb", "c", "3", "3", false}).has_value());
  std::lock_guard lock(core_->last.mutex);
  // Three requests leave two entries, since the map is keyed by marketplace and the second "wb"
  // request overwrites the first.
  ASSERT_EQ(core_->last.value.size(), 2u);
  EXPECT_EQ(core_->last.value.at("wb").code, "c");
  EXPECT_EQ(core_->last.value.at("ozon").full_address, "full 2");
}

TEST_F(RequestPrint, HundredJobsFillTheQueue) {
  // Setting the counter without sending 100 jobs is enough, because the limit is judged by
  // queue_len and not by what the channel holds.
  core_->queue_len = 100;
  auto r = request_print(*core_, PrintJob{"wb", "", "5", "5", false});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), kFull);
  EXPECT_EQ(core_->queue_len.load(), 100u);
  EXPECT_TRUE(events_.all().empty());

  core_->queue_len = 99;  // the worker finished one
  ASSERT_TRUE(request_print(*core_, PrintJob{"wb", "", "5", "5", false}).has_value());
  EXPECT_EQ(core_->queue_len.load(), 100u);
  // The refused request sent no event, so the first one in the log belongs to the accepted
  // request.
  EXPECT_EQ(events_.all().front().payload.dump(), "100");
}

// 8 threads with 40 calls each make 320 requests; nobody takes a job, so exactly 100 are accepted
// and 220 refused. Were the limit checked and the count raised in two separate steps, two callers
// could both see 99 and both get in.
TEST_F(RequestPrint, ConcurrentCallersNeverCountMoreThanHundred) {
  std::atomic<int> accepted{0}, refused{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 8; ++t)
    callers.emplace_back([&] {
      for (int i = 0; i < 40; ++i) {
        auto r = request_print(*core_, PrintJob{"ozon", "x", "7", "7", false});
        (r ? accepted : refused)++;
        if (!r) {
          EXPECT_EQ(r.error(), kFull);
        }
      }
    });
  for (auto& c : callers) c.join();
  EXPECT_EQ(accepted.load(), 100);
  EXPECT_EQ(refused.load(), 220);
  EXPECT_EQ(core_->queue_len.load(), 100u);
}

TEST_F(RequestPrint, MandatoryUpdateRefusesAfterTheCellChecks) {
  {
    std::lock_guard lock(core_->update.mutex);
    core_->update.value = UpdateInfo{"3.0.0", "", true, false, "downloading", ""};
  }
  auto r = request_print(*core_, PrintJob{"wb", "", "12", "12", false});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "Печать недоступна: нужно обновить программу");
  // A blank cell still gets its own text while the update is mandatory, which shows the order of
  // the two checks.
  EXPECT_EQ(request_print(*core_, PrintJob{"wb", "", " ", " ", false}).error(), kEmpty);
  expect_nothing_changed();

  {
    // Only the flag is cleared and the update itself stays, so an optional update does not stop
    // printing.
    std::lock_guard lock(core_->update.mutex);
    core_->update.value->mandatory = false;
  }
  EXPECT_TRUE(request_print(*core_, PrintJob{"wb", "", "12", "12", false}).has_value());
}

TEST_F(RequestPrint, WbRequestForgetsTheSkippedScanOzonDoesNot) {
  {
    std::lock_guard lock(core_->skipped.mutex);
    core_->skipped.value = SkippedScan{"c", "44"};
  }
  // Ozon has to go first: after the wb request the scan would be gone, and nothing could be told
  // about Ozon.
  ASSERT_TRUE(request_print(*core_, PrintJob{"ozon", "a", "1", "1", false}).has_value());
  {
    std::lock_guard lock(core_->skipped.mutex);
    EXPECT_TRUE(core_->skipped.value.has_value());
  }
  ASSERT_TRUE(request_print(*core_, PrintJob{"wb", "c", "44", "44", true}).has_value());
  std::lock_guard lock(core_->skipped.mutex);
  EXPECT_FALSE(core_->skipped.value.has_value());
}

TEST_F(RequestPrint, StoppedWorkerUndoesOnlyTheCount) {
  {
    // The receiver moves into a local that dies at the end of the block, which closes the channel
    // just as a worker that has ended would.
    [[maybe_unused]] auto gone = std::move(*print_rx_);
  }
  auto r = request_print(*core_, PrintJob{"wb", "c", "8", "8", false});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "Очередь печати остановлена — перезапустите программу");
  EXPECT_EQ(core_->queue_len.load(), 0u);
  EXPECT_EQ(status("wb")->kind, "queued");
  {
    std::lock_guard lock(core_->last.mutex);
    EXPECT_EQ(core_->last.value.at("wb").cell, "8");
  }
  const auto log = events_.all();
  // The send fails after the count and the status were announced, so a second "queue" event takes
  // the count back from 1 to 0. The status stays "queued" and the last operation stays recorded.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].name, "queue");
  EXPECT_EQ(log[0].payload.dump(), "1");
  EXPECT_EQ(log[1].name, "status");
  EXPECT_EQ(log[2].name, "queue");
  EXPECT_EQ(log[2].payload.dump(), "0");
}

TEST_F(RequestPrint, EventsBeforeTheShellIsSetAreDropped) {
  // A Core without an application handle: the request still succeeds.
  auto channel = Channel<PrintJob>::create();
  CoreInit init;
  init.stats = std::move(*open_memory_stats_db());
  init.print_tx = channel.first;
  auto bare = make_core(std::move(init));
  EXPECT_TRUE(request_print(*bare, PrintJob{"wb", "", "3", "3", false}).has_value());
  // The job was put in the channel although there was nobody to receive the events.
  EXPECT_TRUE(channel.second.recv().has_value());
}

// The verdict text is expected in the row's error column, although the row's result is "test" and
// nothing failed.
struct TestModeCase {
  bool would_print;
  const char* error;
  const char* title;
};

TEST_F(RequestPrint, TestModeReportWritesOneRowAndStatusOnly) {
  const std::vector<TestModeCase> cases = {
      {true, "напечаталось бы — приёмка в Ozon", "Проверка: напечаталось бы"},
      {false, "печать пропущена — приёмка в Ozon", "Проверка: не напечаталось бы"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    record_test_result(*core_,
                       TestModeResult{"ozon", "ART", "A-1", "Full A-1", cases[i].would_print, "приёмка в Ozon"});
    auto all = rows();
    // Both rounds write to the same database, so round i finds i + 1 rows and its own is the last.
    ASSERT_EQ(all.size(), i + 1);
    EXPECT_EQ(all.back(), row_of({.code = "ART",
                                  .cell = "A-1",
                                  .full_address = "Full A-1",
                                  .result = "test",
                                  .error = cases[i].error,
                                  .marketplace = "ozon"}));
    auto st = status("ozon");
    ASSERT_TRUE(st);
    EXPECT_EQ(untimed(*st), (MarketplaceStatus{"test", "A-1", cases[i].title,
                                               "приёмка в Ozon · печать выключена режимом проверки", ""}));
  }
  // Each report sends its status first and "stats-changed" second; no "queue" event appears, as
  // nothing is queued.
  EXPECT_EQ(events_.names(),
            (std::vector<std::string>{"status", "stats-changed", "status", "stats-changed"}));
  EXPECT_EQ(core_->queue_len.load(), 0u);
  std::lock_guard lock(core_->last.mutex);
  EXPECT_TRUE(core_->last.value.empty());
}

}  // namespace
}  // namespace morvane::testing

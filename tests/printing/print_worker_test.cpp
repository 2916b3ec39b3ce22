// The real print worker thread, fed through request_print, printing on the
// simulated spooler.
#include <regex>
#include <thread>

#include "label/render_label.h"
#include "printing/print_request.h"
#include "printing/print_worker.h"
#include "printing_fixture.h"

namespace morvane::testing {
namespace {

using platform::sim::read_gray_png;
using platform::sim::spooler_list_jobs;

// Runs print_worker on a thread of its own and checks what each job leaves in the stats rows, the
// status, the events and the simulated spooler. The constructor installs two printers and chooses
// "Label"; a test then calls start and request in the order it needs. It waits for the n-th
// "stats-changed" before reading results, because a job sends that event last. stop drops the
// sender and joins, and the destructor calls it too, so the thread ends before the fixture's Core
// goes away.
class PrintWorker : public PrintingTest {
 protected:
  PrintWorker() {
    install_printers({printer("Label"), printer("Other")});
    set_settings([](Settings& s) { s.printer = "Label"; });
  }
  ~PrintWorker() override { stop(); }

  // Call it once per test: the receiver is moved into the thread, and assigning over a thread that
  // is still joinable would terminate the process. Requests made earlier wait in the channel.
  void start() { worker = std::thread(print_worker, std::move(*print_rx_), core_); }
  // Dropping the last sender ends the worker once the queue is empty.
  void stop() {
    {
      // The inner block gives the mutex back before join, so nobody has to wait for it while the
      // worker finishes its queue.
      std::lock_guard lock(core_->print_tx.mutex);
      core_->print_tx.value = Channel<PrintJob>::Sender();
    }
    // stop can run twice, from a test and from the destructor, or without any start; join on a
    // thread that is not joinable would throw.
    if (worker.joinable()) worker.join();
  }
  // The other fields come from the cell: "A-1" gives the code "code-A-1" and the address "full
  // A-1". A failed ASSERT here leaves only this helper, and the test itself goes on.
  void request(const std::string& cell, bool repeat = false, const std::string& market = "wb") {
    ASSERT_TRUE(request_print(*core_, PrintJob{market, "code-" + cell, cell, "full " + cell, repeat}));
  }

  std::thread worker;
};

TEST_F(PrintWorker, PrintedJobIsRecordedCountedAndShownInThatOrder) {
  start();
  request("A-1");
  ASSERT_TRUE(events_.wait_for("stats-changed", 1));

  const auto log = events_.all();
  std::vector<std::string> seen;
  // The payload is added to "queue" events alone, so "queue1" is the request being counted and
  // "queue0" the worker taking the job, which comes before the "printed" status.
  for (const auto& e : log) seen.push_back(e.name + (e.name == "queue" ? e.payload.dump() : ""));
  EXPECT_EQ(seen, (std::vector<std::string>{"queue1", "status", "queue0", "status",
                                            "stats-changed"}));
  EXPECT_EQ(log[3].payload["status"]["kind"], "printed");
  EXPECT_EQ(core_->queue_len.load(), 0u);

  EXPECT_EQ(rows(), (std::vector{row_of({.code = "code-A-1",
                                           .cell = "A-1",
                                           .full_address = "full A-1",
                                           .result = "printed",
                                           .printer = "Label",
                                           .marketplace = "wb"})}));
  {
    // The empty error is stored as the empty text, not as NULL.
    std::lock_guard lock(core_->stats.mutex);
    // SQL's quote() turns an empty text into two quote marks and a null into the word NULL, so the
    // two can be told apart.
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(core_->stats.value.get(), "select quote(error) from events", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))), "''");
    sqlite3_finalize(stmt);
  }

  const auto st = status("wb");
  ASSERT_TRUE(st);
  // The detail holds the time of printing, so it is compared with itself here and checked by the
  // pattern below.
  EXPECT_EQ(untimed(*st), (MarketplaceStatus{"printed", "A-1", "Передано принтеру", st->detail, ""}));
  EXPECT_TRUE(std::regex_match(
      st->detail, std::regex("\\d\\d:\\d\\d:\\d\\d · физический выход этикетки зависит от принтера")))
      << st->detail;

  // The page is the label raster.
  const auto jobs = spooler_list_jobs();
  ASSERT_EQ(jobs.size(), 1u);
  const auto page = read_gray_png(jobs[0].pages.at(0));
  const auto img = render_label("A-1", 40, 30, false, false, std::nullopt);
  ASSERT_EQ(page->pixels.size(), img->pixels.size());
  // A set raster pixel is black on the page, gray 0, and a clear one white, 255. The sizes were
  // compared first, which keeps the index inside both arrays.
  for (std::size_t i = 0; i < img->pixels.size(); ++i)
    ASSERT_EQ(page->pixels[i], img->pixels[i] ? 0 : 255);
}

TEST_F(PrintWorker, RepeatedJobSaysSoInStatusAndRow) {
  start();
  request("7", true, "ozon");
  ASSERT_TRUE(events_.wait_for("stats-changed", 1));
  EXPECT_TRUE(std::regex_match(
      status("ozon")->detail,
      std::regex("\\d\\d:\\d\\d:\\d\\d · повтор · физический выход этикетки зависит от принтера")));
  EXPECT_EQ(rows(), (std::vector{row_of({.code = "code-7",
                                           .cell = "7",
                                           .full_address = "full 7",
                                           .result = "printed",
                                           .repeat = true,
                                           .printer = "Label",
                                           .marketplace = "ozon"})}));
}

TEST_F(PrintWorker, FailedJobIsRecordedAndTheWorkerGoesOn) {
  // A name of spaces alone counts as no printer, yet the stats row keeps it exactly as it was set.
  set_settings([](Settings& s) { s.printer = "  "; });
  start();
  request("1");
  ASSERT_TRUE(events_.wait_for("stats-changed", 1));
  auto st = status("wb");
  ASSERT_TRUE(st);
  EXPECT_EQ(untimed(*st), (MarketplaceStatus{"error", "1", "Ошибка печати", "Принтер не выбран", ""}));
  EXPECT_EQ(core_->queue_len.load(), 0u);

  set_settings([](Settings& s) { s.printer = "Label"; });
  request("2");
  // The number is counted from the start of the test, so the second job waits for 2 and not for 1.
  ASSERT_TRUE(events_.wait_for("stats-changed", 2));
  EXPECT_EQ(rows(), (std::vector{row_of({.code = "code-1",
                                           .cell = "1",
                                           .full_address = "full 1",
                                           .result = "error",
                                           .error = "Принтер не выбран",
                                           .printer = "  ",
                                           .marketplace = "wb"}),
                                   row_of({.code = "code-2",
                                           .cell = "2",
                                           .full_address = "full 2",
                                           .result = "printed",
                                           .printer = "Label",
                                           .marketplace = "wb"})}));
  EXPECT_EQ(status("wb")->kind, "printed");
  // The failed job never reached the spooler; only the second one did.
  EXPECT_EQ(spooler_list_jobs().size(), 1u);
}

TEST_F(PrintWorker, SettingsAreThoseInForceWhenTheJobIsTaken) {
  request("1");  // queued while "Label" is chosen
  request("2");
  set_settings([](Settings& s) { s.printer = "Other"; });
  start();
  ASSERT_TRUE(events_.wait_for("stats-changed", 2));
  for (const auto& job : spooler_list_jobs()) EXPECT_EQ(job.info["printer"], "Other");
  EXPECT_EQ(rows().at(0).printer, "Other");

  // A switch to NIIMBOT applies to the next job taken, and its row names
  // the NIIMBOT printer.
  set_settings([](Settings& s) {
    // A blank address counts as no NIIMBOT chosen, so the job ends in an error and needs no
    // simulated device, while the row still takes its printer from niimbot_name.
    s.mode = "niimbot";
    s.niimbot_name = "B21-1234";
    s.niimbot_address = " ";
  });
  request("3");
  ASSERT_TRUE(events_.wait_for("stats-changed", 3));
  EXPECT_EQ(rows().at(2), row_of({.code = "code-3",
                                   .cell = "3",
                                   .full_address = "full 3",
                                   .result = "error",
                                   .error = "NIIMBOT не выбран — найдите принтер в настройках",
                                   .printer = "B21-1234",
                                   .marketplace = "wb"}));
  // The two jobs are the earlier ones; the NIIMBOT job did not fall back to the spooler.
  EXPECT_EQ(spooler_list_jobs().size(), 2u);
}

TEST_F(PrintWorker, JobsPrintInQueueOrderAndTheCountFollows) {
  // All three are queued before the worker starts, so the counts first climb 1, 2, 3 and then fall
  // 2, 1, 0. With the worker already running, the two runs could mix.
  for (const char* cell : {"10", "20", "30"}) request(cell);
  start();
  ASSERT_TRUE(events_.wait_for("stats-changed", 3));
  std::vector<std::string> counts;
  for (const auto& e : events_.all())
    if (e.name == "queue") counts.push_back(e.payload.dump());
  EXPECT_EQ(counts, (std::vector<std::string>{"1", "2", "3", "2", "1", "0"}));
  const auto all = rows();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].cell, "10");
  EXPECT_EQ(all[1].cell, "20");
  EXPECT_EQ(all[2].cell, "30");
  EXPECT_EQ(spooler_list_jobs().size(), 3u);
}

TEST_F(PrintWorker, EndsWhenNoSenderIsLeftAfterEmptyingTheQueue) {
  request("5");
  start();
  stop();  // joins: the queued job is printed first
  // No wait for an event is needed, since the thread has been joined and its row is written.
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_EQ(core_->queue_len.load(), 0u);
}

}  // namespace
}  // namespace morvane::testing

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

using platform::posix::read_gray_png;
using platform::posix::spooler_list_jobs;

class PrintWorker : public PrintingTest {
 protected:
  PrintWorker() {
    install_printers({printer("Label"), printer("Other")});
    set_settings([](Settings& s) { s.printer = "Label"; });
  }
  ~PrintWorker() override { stop(); }

  void start() { worker = std::thread(print_worker, std::move(rx), core); }
  // Dropping the last sender ends the worker once the queue is empty.
  void stop() {
    {
      std::lock_guard lock(core->print_tx.mutex);
      core->print_tx.value = Channel<PrintJob>::Sender();
    }
    if (worker.joinable()) worker.join();
  }
  void request(const std::string& cell, bool repeat = false, const std::string& market = "wb") {
    ASSERT_TRUE(request_print(*core, market, "code-" + cell, cell, "full " + cell, repeat));
  }

  std::thread worker;
};

TEST_F(PrintWorker, PrintedJobIsRecordedCountedAndShownInThatOrder) {
  start();
  request("A-1");
  ASSERT_TRUE(events.wait_for("stats-changed", 1));

  const auto log = events.all();
  std::vector<std::string> seen;
  for (const auto& e : log) seen.push_back(e.name + (e.name == "queue" ? e.payload.dump() : ""));
  EXPECT_EQ(seen, (std::vector<std::string>{"queue1", "status", "queue0", "status",
                                            "stats-changed"}));
  EXPECT_EQ(log[3].payload["status"]["kind"], "printed");
  EXPECT_EQ(core->queue_len.load(), 0u);

  const auto all = rows();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].result, "printed");
  EXPECT_EQ(all[0].error, "");
  EXPECT_EQ(all[0].printer, "Label");
  EXPECT_EQ(all[0].cell, "A-1");
  EXPECT_EQ(all[0].full_address, "full A-1");
  EXPECT_EQ(all[0].marketplace, "wb");
  EXPECT_EQ(all[0].repeat, 0);
  EXPECT_EQ(all[0].code_hash, code_hash("code-A-1"));
  {
    // The empty error is stored as the empty text, not as NULL.
    std::lock_guard lock(core->stats.mutex);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(core->stats.value.get(), "select quote(error) from events", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))), "''");
    sqlite3_finalize(stmt);
  }

  const auto st = status("wb");
  EXPECT_EQ(st->kind, "printed");
  EXPECT_EQ(st->cell, "A-1");
  EXPECT_EQ(st->title, "Передано принтеру");
  EXPECT_TRUE(std::regex_match(
      st->detail, std::regex("\\d\\d:\\d\\d:\\d\\d · физический выход этикетки зависит от принтера")))
      << st->detail;

  // The page is the label raster.
  const auto jobs = spooler_list_jobs();
  ASSERT_EQ(jobs.size(), 1u);
  const auto page = read_gray_png(jobs[0].pages.at(0));
  const auto img = render_label("A-1", 40, 30, false, false, std::nullopt);
  ASSERT_EQ(page->pixels.size(), img->pixels.size());
  for (std::size_t i = 0; i < img->pixels.size(); ++i)
    ASSERT_EQ(page->pixels[i], img->pixels[i] ? 0 : 255);
}

TEST_F(PrintWorker, RepeatedJobSaysSoInStatusAndRow) {
  start();
  request("7", true, "ozon");
  ASSERT_TRUE(events.wait_for("stats-changed", 1));
  EXPECT_TRUE(std::regex_match(
      status("ozon")->detail,
      std::regex("\\d\\d:\\d\\d:\\d\\d · повтор · физический выход этикетки зависит от принтера")));
  EXPECT_EQ(rows().at(0).repeat, 1);
  EXPECT_EQ(rows().at(0).marketplace, "ozon");
}

TEST_F(PrintWorker, FailedJobIsRecordedAndTheWorkerGoesOn) {
  set_settings([](Settings& s) { s.printer = "  "; });
  start();
  request("1");
  ASSERT_TRUE(events.wait_for("stats-changed", 1));
  auto st = status("wb");
  EXPECT_EQ(st->kind, "error");
  EXPECT_EQ(st->title, "Ошибка печати");
  EXPECT_EQ(st->detail, "Принтер не выбран");
  EXPECT_EQ(core->queue_len.load(), 0u);

  set_settings([](Settings& s) { s.printer = "Label"; });
  request("2");
  ASSERT_TRUE(events.wait_for("stats-changed", 2));
  const auto all = rows();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].result, "error");
  EXPECT_EQ(all[0].error, "Принтер не выбран");
  EXPECT_EQ(all[0].printer, "  ");
  EXPECT_EQ(all[1].result, "printed");
  EXPECT_EQ(status("wb")->kind, "printed");
  EXPECT_EQ(spooler_list_jobs().size(), 1u);
}

TEST_F(PrintWorker, SettingsAreThoseInForceWhenTheJobIsTaken) {
  request("1");  // queued while "Label" is chosen
  request("2");
  set_settings([](Settings& s) { s.printer = "Other"; });
  start();
  ASSERT_TRUE(events.wait_for("stats-changed", 2));
  for (const auto& job : spooler_list_jobs()) EXPECT_EQ(job.info["printer"], "Other");
  EXPECT_EQ(rows().at(0).printer, "Other");

  // A switch to NIIMBOT applies to the next job taken, and its row names
  // the NIIMBOT printer.
  set_settings([](Settings& s) {
    s.mode = "niimbot";
    s.niimbot_name = "B21-1234";
    s.niimbot_address = " ";
  });
  request("3");
  ASSERT_TRUE(events.wait_for("stats-changed", 3));
  const auto last = rows().at(2);
  EXPECT_EQ(last.printer, "B21-1234");
  EXPECT_EQ(last.result, "error");
  EXPECT_EQ(last.error, "NIIMBOT не выбран — найдите принтер в настройках");
  EXPECT_EQ(spooler_list_jobs().size(), 2u);
}

TEST_F(PrintWorker, JobsPrintInQueueOrderAndTheCountFollows) {
  for (const char* cell : {"10", "20", "30"}) request(cell);
  start();
  ASSERT_TRUE(events.wait_for("stats-changed", 3));
  std::vector<std::string> counts;
  for (const auto& e : events.all())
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
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_EQ(core->queue_len.load(), 0u);
}

}  // namespace
}  // namespace morvane::testing

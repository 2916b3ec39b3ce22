// Whole print jobs against the simulated printer: the rebuilt bitmap, the
// connection cache, retries, end-of-print polling and the idle disconnect.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "label/render_label.h"
#include "niimbot/connect.h"
#include "niimbot/runtime.h"
#include "niimbot_fixture.h"

namespace morvane::testing {
namespace {

// Sends whole labels through niimbot_print_blocking to simulated printers and checks what the
// printer recorded and what became of the link. A test saves its printers with devices() before
// printing, then compares the rebuilt bitmaps and the counters with the image it sent. Jobs share
// one process-wide cached connection, so the connect count tells reuse from reconnection, and
// `held` tells whether the link is still up. Tests about idling or overlapping jobs change the
// timings before the first job. The FIFO lock is also tested alone, without a printer.
class NiimbotPrint : public NiimbotTest {
 protected:
  std::expected<void, std::string> print(const LabelImage& img, std::string address = kPrinter,
                                         std::uint8_t density = 3) {
    return niimbot_print_blocking(address, img, density);
  }
  sim::SimPrinterStatus status(const std::string& address = kPrinter) {
    return sim::sim_printer_status(address);
  }
  // The printed bitmap, each dot 0 or 1, as it would compare with `img`.
  static std::vector<std::uint8_t> dots(const LabelImage& img) {
    // Any nonzero pixel counts as black, so 255 and 1 both become 1 and the vectors can be
    // compared directly.
    std::vector<std::uint8_t> out(img.pixels.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = img.pixels[i] ? 1 : 0;
    return out;
  }
  void expect_printed(const sim::SimPrintedLabel& l, const LabelImage& img) {
    EXPECT_EQ(l.width, img.width);
    EXPECT_EQ(l.height, img.height);
    EXPECT_TRUE(l.pixels == dots(img)) << "bitmap differs";
    // A correct bitmap is not enough: a label with recorded errors fails too, and the dump shows
    // them.
    EXPECT_EQ(l.meta["errors"], nlohmann::json::array()) << l.meta.dump();
  }
};

TEST_F(NiimbotPrint, PrinterRebuildsTheLabelDotForDot) {
  devices({printer()});
  const auto img = sample_label();
  // Density 5 differs from the helper's default of 3, so the density check below proves that the
  // argument reached the printer.
  ASSERT_TRUE(print(img, kPrinter, 5).has_value());
  const auto labels = sim::sim_printed_labels();
  ASSERT_EQ(labels.size(), 1u);
  expect_printed(labels[0], img);
  EXPECT_EQ(labels[0].meta["density"], 5);
  EXPECT_EQ(labels[0].meta["label_type"], 1);
  // A new connection: the transcript opens with the raw connect packet.
  ASSERT_GE(labels[0].transcript.size(), CONNECT_PACKET.size());
  EXPECT_TRUE(std::equal(CONNECT_PACKET.begin(), CONNECT_PACKET.end(), labels[0].transcript.begin()));
}

TEST_F(NiimbotPrint, RenderedLabelPrintsAsRendered) {
  TestWorld fonts(true);
  devices({printer()});
  auto img = render_label("1234", 40.0, 30.0, false, false, std::nullopt);
  // Failing to render is not a printing fault, so the test is skipped with the reason instead of
  // failing.
  if (!img) GTEST_SKIP() << "label raster not available: " << img.error();
  ASSERT_TRUE(print(*img).has_value());
  const auto labels = sim::sim_printed_labels();
  ASSERT_EQ(labels.size(), 1u);
  expect_printed(labels[0], *img);
}

TEST_F(NiimbotPrint, WideLabelWithOversizedFrames) {
  devices({printer()});
  // At one bit per dot, 1598 dots need 200 bytes: 199 full ones and 6 bits over. The pattern
  // shifts by one dot from row to row, so no two neighbouring rows are alike.
  const auto img = pattern(1598, 12, [](auto x, auto y) { return (x + y) % 5 == 0; });
  ASSERT_TRUE(print(img).has_value());
  const auto labels = sim::sim_printed_labels();
  ASSERT_EQ(labels.size(), 1u);
  expect_printed(labels[0], img);
}

TEST_F(NiimbotPrint, BlankAddressIsRefusedBeforeAnything) {
  devices({printer()});
  // The last address mixes a tab, a no-break space and a plain space, so blankness has to be
  // judged by Unicode white space and not just ASCII.
  for (const char* address : {"", "   ", "\t\u00a0 "}) {
    auto r = print(sample_label(), address);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "NIIMBOT не выбран — найдите принтер в настройках");
  }
  // No link was made, and no job is left holding or waiting for the connection.
  EXPECT_EQ(status().connects, 0);
  EXPECT_EQ(niimbot_connection_queue(), 0u);
}

TEST_F(NiimbotPrint, ConnectionIsReusedForTheSameAddressInAnyCase) {
  devices({printer()});
  ASSERT_TRUE(print(sample_label()).has_value());
  ASSERT_TRUE(print(sample_label(), "aa:bb:cc:dd:ee:01").has_value());
  EXPECT_EQ(status().connects, 1);
  EXPECT_EQ(status().labels, 2);
  const auto labels = sim::sim_printed_labels();
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_NE(labels[1].transcript.front(), 0x03);  // no second handshake
}

TEST_F(NiimbotPrint, LostLinkBetweenJobsMeansANewConnection) {
  devices({printer()});
  ASSERT_TRUE(print(sample_label()).has_value());
  // The link drops while no job is running, so the next job has to notice that the cached
  // connection is dead and still print.
  sim::sim_drop_link(kPrinter);
  ASSERT_TRUE(print(sample_label()).has_value());
  EXPECT_EQ(status().connects, 2);
}

TEST_F(NiimbotPrint, AnotherAddressReplacesTheCachedConnection) {
  const char* other = "AA:BB:CC:DD:EE:02";
  devices({printer(), printer(other, "B1-0002")});
  ASSERT_TRUE(print(sample_label()).has_value());
  ASSERT_TRUE(print(sample_label(), other).has_value());
  // The cache holds one connection: printing to the second printer lets go of the first, and going
  // back makes a second connect there.
  EXPECT_FALSE(status().held);
  EXPECT_TRUE(status(other).held);
  ASSERT_TRUE(print(sample_label()).has_value());
  EXPECT_EQ(status().connects, 2);
  EXPECT_FALSE(status(other).held);
}

TEST_F(NiimbotPrint, RetriesAndTheirLimits) {
  struct Case {
    const char* what;
    std::function<void(sim::SimDevice&)> fault;
    std::string error;  // empty: the label prints
    int connects;
  };
  // Before the label type is acknowledged, a failed step gets one more try on a new connection.
  // One unanswered 0x21 or 0x23 therefore costs two connects and prints, while ignore[0x21] = 2
  // uses up the retry and is reported. Messages name the awaited reply, not the command sent: 0x21
  // waits for 0x31.
  const Case cases[] = {
      {"handshake fails once", [](auto& d) { d.ignore[0xA5] = 1; }, "", 2},
      {"label type unanswered once", [](auto& d) { d.ignore[0x23] = 1; }, "", 2},
      {"link lost before the label type", [](auto& d) { d.link_loss[0x21] = 0; }, "", 2},
      {"density unanswered twice", [](auto& d) { d.ignore[0x21] = 2; }, "Принтер не подтвердил команду 0x31", 2},
      {"connect refused", [](auto& d) { d.connect_error = "refused"; },
       "Не удалось подключиться к принтеру: refused", 0},
      // Once the label type is acknowledged nothing is retried.
      {"start print unanswered", [](auto& d) { d.ignore[0x01] = 1; }, "Принтер не подтвердил команду 0x02", 1},
      {"end page unanswered", [](auto& d) { d.ignore[0xE3] = 1; }, "Принтер не подтвердил команду 0xE4", 1},
      {"end print unanswered", [](auto& d) { d.ignore[0xF3] = 1; }, "Принтер не подтвердил команду 0xF4", 1},
      {"link lost among the rows", [](auto& d) { d.link_loss[0x85] = 3; }, "Bluetooth: ", 1},
      {"MTU too small for the row batches", [](auto& d) { d.mtu = 100; }, "Bluetooth: ", 1},
      {"print never finishes", [](auto& d) { d.unfinished_polls = 1000000; },
       "Принтер не завершил печать этикетки", 1},
  };
  for (const auto& c : cases) {
    niimbot_close_cached_connection();  // the previous case's printer is in another world
    // A world for each case starts the counters afresh, which is why every successful case can
    // expect exactly one label.
    TestWorld w(false);
    auto d = printer();
    c.fault(d);
    devices({d});
    auto r = print(sample_label());
    if (c.error.empty()) {
      EXPECT_TRUE(r.has_value()) << c.what << ": " << r.error();
      EXPECT_EQ(status().labels, 1) << c.what;
    } else {
      // ASSERT is needed here because the next line reads r.error(), which is valid only when the
      // job failed. Errors are compared by their beginning, since the Bluetooth ones go on with
      // the stack's own text.
      ASSERT_FALSE(r.has_value()) << c.what;
      EXPECT_TRUE(r.error().starts_with(c.error)) << c.what << ": " << r.error();
      EXPECT_FALSE(status().held) << c.what;  // a failed job leaves no connection
    }
    EXPECT_EQ(status().connects, c.connects) << c.what;
  }
}

TEST_F(NiimbotPrint, LinkLostMidJobThenTheNextJobConnectsAnew) {
  auto d = printer();
  // The link breaks once, after rows have begun. The first job fails without a retry, and the same
  // printer then serves the second job.
  d.link_loss[0x85] = 1;
  devices({d});
  EXPECT_FALSE(print(sample_label()).has_value());
  ASSERT_TRUE(print(sample_label()).has_value());
  EXPECT_EQ(status().connects, 2);
  // The broken job left no label, so the first one recorded belongs to the second job.
  expect_printed(sim::sim_printed_labels().at(0), sample_label());
}

TEST_F(NiimbotPrint, StatusPollingWaitsForTheFinishedPage) {
  auto d = printer();
  // The job must ask again through five unfinished answers instead of failing or printing the
  // label a second time.
  d.unfinished_polls = 5;
  devices({d});
  ASSERT_TRUE(print(sample_label()).has_value());
  EXPECT_EQ(status().labels, 1);
}

TEST_F(NiimbotPrint, IdleConnectionIsClosedAfterTheIdleTime) {
  auto t = fast_timings();
  t.idle_disconnect = std::chrono::milliseconds(100);
  set_niimbot_timings(t);
  devices({printer()});
  ASSERT_TRUE(print(sample_label()).has_value());
  // The link is closed in the background after print() has returned, so the test waits for it
  // rather than looking once.
  EXPECT_TRUE(eventually([&] { return !status().held; }));
}

TEST_F(NiimbotPrint, NewerJobMakesTheIdleTaskStandDown) {
  auto t = fast_timings();
  // The idle time of 150 ms is shorter than one label (40 polls of 10 ms), so the first job's idle
  // time runs out in the middle of the second. The deadline is raised to 5000 ms so that the long
  // polling does not count as a failure.
  t.idle_disconnect = std::chrono::milliseconds(150);
  t.status_poll = std::chrono::milliseconds(10);
  t.status_deadline = std::chrono::milliseconds(5000);
  set_niimbot_timings(t);
  auto d = printer();
  d.unfinished_polls = 40;  // every label takes at least 400 ms
  devices({d});
  ASSERT_TRUE(print(sample_label()).has_value());
  // The first job's idle task fires while this one runs and finds it newer.
  ASSERT_TRUE(print(sample_label()).has_value());
  ASSERT_TRUE(print(sample_label()).has_value());
  // An idle task that closed the link regardless of newer jobs would show up as a second connect.
  // The last job's own task must still close it in the end.
  EXPECT_EQ(status().connects, 1);
  EXPECT_TRUE(eventually([&] { return !status().held; }));
}

TEST_F(NiimbotPrint, JobsTakeTheConnectionInTurn) {
  auto t = fast_timings();
  t.status_poll = std::chrono::milliseconds(10);
  t.status_deadline = std::chrono::milliseconds(5000);
  set_niimbot_timings(t);
  auto d = printer();
  // Twenty polls of 10 ms keep the first job on the connection for about 200 ms, long enough for
  // the second to queue behind it.
  d.unfinished_polls = 20;
  devices({d});
  const auto first = pattern(40, 8, [](auto x, auto) { return x < 10; });
  const auto second = pattern(40, 8, [](auto x, auto) { return x >= 30; });
  std::atomic<int> finished{0};
  // Plain ints suffice: each is written by one thread and read only after both have been joined.
  int first_done_at = 0, second_done_at = 0;
  std::thread a([&] {
    EXPECT_TRUE(print(first).has_value());
    first_done_at = ++finished;
  });
  // The count includes the job that holds the connection, so 1 means the first job is in and the
  // second thread may start.
  ASSERT_TRUE(eventually([] { return niimbot_connection_queue() == 1; }));
  std::thread b([&] {
    EXPECT_TRUE(print(second).has_value());
    second_done_at = ++finished;
  });
  a.join();
  b.join();
  // The second label takes some 200 ms of its own, which leaves the first thread time to take its
  // number.
  EXPECT_EQ(first_done_at, 1);
  EXPECT_EQ(second_done_at, 2);
  const auto labels = sim::sim_printed_labels();
  ASSERT_EQ(labels.size(), 2u);
  expect_printed(labels[0], first);
  expect_printed(labels[1], second);
}

TEST(NiimbotFifoMutex, HandsOverInTheOrderOfAsking) {
  FifoMutex m;
  // The test holds the lock while the threads line up, so the order is settled before anyone gets
  // through.
  m.lock();
  std::vector<int> order;
  std::vector<std::thread> threads;
  for (int i = 0; i < 5; ++i) {
    threads.emplace_back([&, i] {
      m.lock();
      // The vector needs no lock of its own, because it is touched only while m is held.
      order.push_back(i);
      m.unlock();
    });
    // The holder is counted as well: after thread 0 asks, the count is 2, and after thread 4 it is
    // 6. Waiting for each thread to queue before starting the next fixes the order of asking.
    ASSERT_TRUE(eventually([&] { return m.queued() == static_cast<std::uint64_t>(i) + 2; }));
  }
  m.unlock();
  for (auto& t : threads) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace morvane::testing

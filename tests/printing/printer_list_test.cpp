// The printer list: enumeration in two calls, UTF-8 byte order, and the
// deadline that never waits for a slow enumeration.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "printing/printer_list.h"
#include "printing_fixture.h"
#include "support/wait_limits.h"

namespace morvane::testing {
namespace {

using Names = std::vector<std::string>;
using std::chrono::milliseconds;

// Far above what an enumeration of the simulated spooler takes.
milliseconds in_time() { return wait_limit(std::chrono::seconds(20)); }

class PrinterList : public ::testing::Test {
 protected:
  TestWorld world;
};

TEST_F(PrinterList, NoPrintersGiveAnEmptyList) {
  EXPECT_EQ(list_printers_with_timeout(in_time()), Names{});
  install_printers({});
  EXPECT_EQ(enum_printer_names(), Names{});
}

TEST_F(PrinterList, LocalAndConnectionsSortedByBytesWithDuplicatesKept) {
  install_printers({printer("Атол"), printer("brother"),
                    printer("Zebra", {{"connection", true}, {"server", "\\\\srv"}}),
                    printer("Alpha"), printer("Zebra", {{"connection", true}})});
  EXPECT_EQ(list_printers_with_timeout(in_time()),
            (Names{"Alpha", "Zebra", "Zebra", "brother", "Атол"}));
}

TEST_F(PrinterList, LoneSurrogateBecomesReplacementCharacter) {
  install_printers({{{"name_utf16", {0x41, 0xD800, 0x42}}},
                    {{"name_utf16", {0xDC01}}},
                    {{"name_utf16", {0x43, 0xD83D, 0xDDA8}}}});
  EXPECT_EQ(enum_printer_names(), (Names{"A\uFFFDB", "C🖨", "\uFFFD"}));
}

TEST_F(PrinterList, FailedSecondCallGivesAnEmptyList) {
  install_printers({printer("One")}, {{"add_after_size_query", printer("Two")}});
  EXPECT_EQ(enum_printer_names(), Names{});  // the buffer is too small now
  EXPECT_EQ(enum_printer_names(), (Names{"One", "Two"}));

  install_printers({printer("One")}, {{"enum_fail", true}});
  EXPECT_EQ(enum_printer_names(), Names{});
}

// Counts the simulated enumerations and holds the first until released.
struct EnumGate {
  std::mutex mutex;
  std::condition_variable changed;
  int entries = 0;
  bool released = false;

  void pass() {
    std::unique_lock lock(mutex);
    const bool first = ++entries == 1;
    changed.notify_all();
    // A safety net only: a call that waited for the held enumeration would
    // get its printer once the net lets the enumeration go.
    if (first) (void)changed.wait_for(lock, wait_limit(std::chrono::seconds(60)), [&] { return released; });
  }
  bool wait_entries(int n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, in_time(), [&] { return entries >= n; });
  }
  void release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
};

TEST_F(PrinterList, SlowEnumerationIsAbandonedAtTheDeadline) {
  install_printers({printer("Net")});
  auto gate = std::make_shared<EnumGate>();
  platform::sim::spooler_set_enum_gate([gate] { gate->pass(); });
  EXPECT_EQ(list_printers_with_timeout(milliseconds(20)), Names{});
  ASSERT_TRUE(gate->wait_entries(1));  // the abandoned enumeration is the one held

  // A later call (two calls of its own) does not wait for the abandoned one.
  EXPECT_EQ(list_printers_with_timeout(in_time()), Names{"Net"});
  // The abandoned one ends inside this test's world: after it is let go,
  // its second call has read the world once it comes to the gate.
  gate->release();
  EXPECT_TRUE(gate->wait_entries(4));
  platform::sim::spooler_set_enum_gate(nullptr);
}

}  // namespace
}  // namespace morvane::testing

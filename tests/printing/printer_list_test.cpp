// The printer list: enumeration in two calls, UTF-8 byte order, and the
// deadline that never waits for a slow enumeration.
#include <chrono>
#include <thread>

#include "printing/printer_list.h"
#include "printing_fixture.h"

namespace morvane::testing {
namespace {

using Names = std::vector<std::string>;
using std::chrono::milliseconds;

class PrinterList : public ::testing::Test {
 protected:
  TestWorld world;
};

TEST_F(PrinterList, NoPrintersGiveAnEmptyList) {
  EXPECT_EQ(list_printers_with_timeout(milliseconds(5000)), Names{});
  install_printers({});
  EXPECT_EQ(enum_printer_names(), Names{});
}

TEST_F(PrinterList, LocalAndConnectionsSortedByBytesWithDuplicatesKept) {
  install_printers({printer("Атол"), printer("brother"),
                    printer("Zebra", {{"connection", true}, {"server", "\\\\srv"}}),
                    printer("Alpha"), printer("Zebra", {{"connection", true}})});
  EXPECT_EQ(list_printers_with_timeout(milliseconds(5000)),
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

TEST_F(PrinterList, SlowEnumerationIsAbandonedAtTheDeadline) {
  constexpr int kDelay = 400;
  install_printers({printer("Net")}, {{"enum_delay_ms", kDelay}});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(list_printers_with_timeout(milliseconds(20)), Names{});
  // Returned without waiting for the enumeration (which sleeps twice).
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(2 * kDelay));

  // A later call does not wait for the abandoned one.
  install_printers({printer("Net")});
  EXPECT_EQ(list_printers_with_timeout(milliseconds(5000)), Names{"Net"});
  // Let the abandoned enumeration end inside this test's world_.
  std::this_thread::sleep_for(milliseconds(2 * kDelay + 100));
}

}  // namespace
}  // namespace morvane::testing

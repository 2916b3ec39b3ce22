// The Ozon road through the whole Windows program: the Ozon page's button
// puts the extension, from the program's own folder, on the Desktop (from
// where the user loads it into the browser); the browser starts morvane.exe
// as its native-messaging host and sends the framed event; the host relays
// it over the running program's named pipe, which answers it accepted and
// prints the shelf address on the Windows printer, with its statistics row.
#include <gtest/gtest.h>

#include "core/stats_event.h"
#include "program_fixture.h"
#include "support/build_tree.h"

namespace morvane::testing {
namespace {

class WindowsProgramOzon : public WindowsProgram {};

TEST_F(WindowsProgramOzon, TheRestoredExtensionsAcceptancePrintsTheShelfAndWritesItsRow) {
  start_program();
  // The build put the extension beside the program as the setup program
  // does; the Desktop copy holds the extension's current files.
  const std::string desktop_copy = desktop_dir() + "\\ozon-extension";
  EXPECT_EQ(invoke("restore_extension"), (nlohmann::json{{"ok", desktop_copy}}));
  EXPECT_EQ(files_below(desktop_copy), files_below(source_dir() + "/ozon-extension"));
  EXPECT_EQ(next_opened_folder(), std::optional<std::string>(desktop_copy)) << "the Desktop copy was not shown";
  const nlohmann::json event = {{"articleId", "778899"},
                                {"occurredAt", "2024-05-01T10:00:00Z"},
                                {"eventId", "e2e-ozon-1"},
                                {"shelfAddress", "B-7"},
                                {"address", "Склад 1, стеллаж 4, B-7"},
                                {"alreadyReceived", false}};
  // Until the program's pipe is there the host answers that no program
  // runs, and the extension sends again.
  const nlohmann::json reply = host_exchange_with_program(
      {{"type", "event"}, {"requestId", "r-1"}, {"extensionVersion", "2.1.2"}, {"event", event}});
  EXPECT_EQ(reply, (nlohmann::json{{"accepted", true}, {"ok", true}, {"replyTo", "r-1"}, {"status", "connected"}}));

  auto rows = wait_for_rows(1);
  ASSERT_EQ(rows.size(), 1u) << "the acceptance wrote no statistics row";
  EXPECT_EQ(rows[0], (StatsRow{code_hash("778899"), "B-7", "printed", "", 0, printer_, "ozon",
                               "Склад 1, стеллаж 4, B-7"}));
  EXPECT_TRUE(state_becomes([](const nlohmann::json& s) { return s["ozonExtensionVersion"] == "2.1.2"; }));

  expect_one_label_page("B-7");
}

}  // namespace
}  // namespace morvane::testing

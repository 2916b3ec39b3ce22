// The test print: unsaved settings, outside the queue, no statistics row.
#include "label/render_label.h"
#include "printing/test_print.h"
#include "printing_fixture.h"

namespace morvane::testing {
namespace {

using platform::sim::read_gray_png;
using platform::sim::spooler_list_jobs;

// Sends unsaved settings straight to `test_print` and checks both what reached the simulated
// spooler and what stayed untouched in the core. The constructor installs one printer, "Label", on
// top of the in-memory core; a test then passes `shown()` settings and reads back jobs, events and
// core state. A successful print must leave one job and a single stats-changed event, while a
// refused one leaves its error text and no event.
class TestPrint : public PrintingTest {
 protected:
  TestPrint() { install_printers({printer("Label")}); }

  Settings shown(const std::string& name) {
    Settings s;
    s.printer = name;
    s.width = 58;
    s.height = 40;
    s.vertical = true;
    return s;
  }

  // Takes `last.mutex` itself for the final check, so call it without holding that lock.
  void expect_queue_untouched() {
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(core_->queue_len.load(), 0u);
    EXPECT_FALSE(status("wb").has_value());
    EXPECT_FALSE(status("ozon").has_value());
    std::lock_guard lock(core_->last.mutex);
    EXPECT_TRUE(core_->last.value.empty());
  }
};

TEST_F(TestPrint, PrintsTheSampleWithTheShownSettingsOnly) {
  const Settings stored = core_->settings_copy();
  ASSERT_TRUE(test_print(*core_, shown("Label")).has_value());

  EXPECT_EQ(core_->settings_copy(), stored);
  EXPECT_EQ(events_.names(), std::vector<std::string>{"stats-changed"});
  expect_queue_untouched();

  const auto jobs = spooler_list_jobs();
  ASSERT_EQ(jobs.size(), 1u);
  // Paper width is in tenths of a millimetre: 58 mm gives 580. Orientation stays 1 (portrait)
  // although `shown()` sets `vertical`, because the raster is already turned.
  EXPECT_EQ(jobs[0].info["devmode"]["dmPaperWidth"], 580);
  EXPECT_EQ(jobs[0].info["devmode"]["dmOrientation"], 1);
  const auto page = read_gray_png(jobs[0].pages.at(0));
  const auto img = render_label("1234", 58, 40, true, false, std::nullopt);
  // Both sizes are asserted first, so the loop below cannot index past the end of the page.
  ASSERT_EQ(page->width, img->width);
  ASSERT_EQ(page->pixels.size(), img->pixels.size());
  for (std::size_t i = 0; i < img->pixels.size(); ++i)
    ASSERT_EQ(page->pixels[i], img->pixels[i] ? 0 : 255);
}

TEST_F(TestPrint, InvalidSettingsAreRefusedWithTheValidationText) {
  Settings bad = shown("Label");
  bad.width = 0;
  // The expected text comes from the validator itself, so this test holds when the wording
  // changes.
  const auto problem = validate_settings(bad);
  ASSERT_TRUE(problem.has_value());
  auto r = test_print(*core_, bad);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), *problem);
  EXPECT_TRUE(events_.all().empty());
  EXPECT_TRUE(spooler_list_jobs().empty());
}

TEST_F(TestPrint, PrinterFailureIsAnsweredUnchangedWithoutEvent) {
  auto r = test_print(*core_, shown("Nope"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "Принтер «Nope» не найден");
  EXPECT_TRUE(events_.all().empty());
  expect_queue_untouched();
}

TEST_F(TestPrint, StillPrintsWhileAMandatoryUpdateWaits) {
  {
    // The lock ends with this block, before `test_print` runs on the same core.
    std::lock_guard lock(core_->update.mutex);
    core_->update.value = UpdateInfo{"9.0.0", "", true, true, "ready", ""};
  }
  EXPECT_TRUE(test_print(*core_, shown("Label")).has_value());
  EXPECT_EQ(spooler_list_jobs().size(), 1u);
}

TEST_F(TestPrint, JsonArgumentTakesDefaultsForMissingKeys) {
  ASSERT_TRUE(test_print_json(*core_, Json{{"printer", "Label"}}).has_value());
  ASSERT_EQ(spooler_list_jobs().size(), 1u);
  EXPECT_EQ(spooler_list_jobs()[0].info["devmode"]["dmPaperWidth"], 400);  // default 40 mm

  // A JSON value that is not an object is refused, and the job count stays at one.
  auto r = test_print_json(*core_, Json(5));
  EXPECT_FALSE(r.has_value());
  EXPECT_EQ(spooler_list_jobs().size(), 1u);
}

}  // namespace
}  // namespace morvane::testing

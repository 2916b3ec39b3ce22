/*
 * Checks where the label font is looked for, which file is taken and how the loaded font is
 * shared. Path and loading tests work on a temporary Windows folder and read the files anew at
 * each call. LabelFontCell wraps a loader and keeps its first outcome, good or bad, for all later
 * callers. The process-wide font can be loaded only once, so its tests run in child processes and
 * report through their exit code.
 */
#include "label/label_font.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <latch>
#include <thread>
#include <vector>

#include "label/label_fixture.h"
#include "label/render_label.h"
#include "platform/env.h"
#include "platform/harness.h"
#include "support/test_world.h"

namespace morvane::label {
namespace {

namespace fs = std::filesystem;
using morvane::testing::kLiberationDir;
using morvane::testing::TestWorld;

std::string liberation(const char* file) { return std::string(kLiberationDir) + file; }

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// An unset or undecodable WINDIR falls back to `C:\Windows`, but an empty one counts as set and is
// put in front as it is. A trailing backslash is kept too, which gives two in a row.
TEST(LabelFontPaths, WindowsFolderComesFromWindirAsItStands) {
  TestWorld world(false);
  struct Case {
    const char* windir;  // nullptr: unset
    std::string first;
  } cases[] = {
      {nullptr, "C:\\Windows\\Fonts\\arialbd.ttf"},
      {"\xFF\xFE", "C:\\Windows\\Fonts\\arialbd.ttf"},  // not valid Unicode
      {"", "\\Fonts\\arialbd.ttf"},
      {"D:\\Win\\", "D:\\Win\\\\Fonts\\arialbd.ttf"},  // nothing removed at the seam
  };
  for (const Case& c : cases) {
    if (c.windir) platform::env_set("WINDIR", c.windir); else platform::env_unset("WINDIR");
    EXPECT_EQ(label_font_paths()[0], c.first) << (c.windir ? c.windir : "(unset)");
  }
  platform::env_set("WINDIR", "W");
  EXPECT_EQ(label_font_paths()[1], "W\\Fonts\\seguisb.ttf");
  EXPECT_EQ(label_font_paths()[2], "W\\Fonts\\arial.ttf");
}

class LabelFontLoad : public ::testing::Test {
 protected:
  TestWorld world{false};
  // The tests place files through forward slashes, while the paths that the loader reports use
  // backslashes; the comparisons below expect the second form.
  std::string fonts() const { return world.windir() + "/Fonts/"; }
  void place(const char* name, const std::string& bytes) {
    morvane::testing::spit(fonts() + name, bytes);
  }
  void place_font(const char* name, const char* liberation_file) {
    fs::copy_file(liberation(liberation_file), fonts() + name);
  }
};

TEST_F(LabelFontLoad, TakesTheFilesInOrderBoldFirst) {
  place_font("arialbd.ttf", "LiberationSans-Bold.ttf");
  // The contents of the second and third file are the same, so only the reported path can tell
  // which one was taken.
  place_font("seguisb.ttf", "LiberationSans-Regular.ttf");
  place_font("arial.ttf", "LiberationSans-Regular.ttf");
  auto font = load_label_font();
  ASSERT_TRUE(font) << font.error();
  EXPECT_EQ(font->path(), world.windir() + "\\Fonts\\arialbd.ttf");
}

TEST_F(LabelFontLoad, FallsBackToSemiboldThenRegular) {
  place_font("seguisb.ttf", "LiberationSans-Regular.ttf");
  place_font("arial.ttf", "LiberationSans-Regular.ttf");
  auto font = load_label_font();
  ASSERT_TRUE(font);
  EXPECT_TRUE(ends_with(font->path(), "seguisb.ttf"));

  // load_label_font keeps nothing between calls: once the file is gone, the same call moves on to
  // the next name.
  fs::remove(fonts() + "seguisb.ttf");
  font = load_label_font();
  ASSERT_TRUE(font);
  EXPECT_TRUE(ends_with(font->path(), "arial.ttf"));
}

TEST_F(LabelFontLoad, SkipsFilesThatAreNoFontOrCannotBeRead) {
  place("arialbd.ttf", "this is not a font");
  fs::create_directories(fonts() + "seguisb.ttf");  // a folder cannot be read as a file
  place_font("arial.ttf", "LiberationSans-Regular.ttf");
  auto font = load_label_font();
  ASSERT_TRUE(font);
  EXPECT_TRUE(ends_with(font->path(), "arial.ttf"));
}

// The names fail in different ways: one file is empty, one is long but no font, and seguisb.ttf is
// not placed at all. The caller gets one text for all of them.
TEST_F(LabelFontLoad, FailsWithTheFontTextWhenNothingLoads) {
  place("arialbd.ttf", "");
  place("arial.ttf", std::string(100000, '\0'));
  auto font = load_label_font();
  ASSERT_FALSE(font);
  EXPECT_EQ(font.error(), "Не найден шрифт Arial для этикетки");
}

TEST(LabelFontCell, LoadsOnceWhileManyThreadsAskAtTheSameMoment) {
  std::atomic<int> loads{0};
  LabelFontCell cell([&]() -> FontOutcome {
    loads.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // widen the window
    return *LabelFont::parse(morvane::testing::read_bytes(liberation("LiberationSans-Bold.ttf")),
                             "bold");
  });
  constexpr int kThreads = 8;
  // The latch holds the threads until all eight have arrived, so they call get() at nearly the
  // same time.
  std::latch start(kThreads);
  // Each thread writes only its own element, so no lock is needed; an element left null means that
  // its get() failed.
  std::vector<const LabelFont*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      auto font = cell.get();
      if (font) seen[static_cast<std::size_t>(i)] = *font;
    });
  // All threads have to be joined before the results are read, since nothing else orders their
  // writes before the checks.
  for (auto& t : threads) t.join();
  EXPECT_EQ(loads.load(), 1);
  for (const LabelFont* f : seen) {
    ASSERT_NE(f, nullptr);
    // Equal addresses show that the cell hands out its one font and not a copy for each caller.
    EXPECT_EQ(f, seen[0]);
  }
}

TEST(LabelFontCell, AFailedLoadStaysFailed) {
  int loads = 0;
  bool installed = false;
  LabelFontCell cell([&]() -> FontOutcome {
    ++loads;
    if (!installed) return std::unexpected(std::string(kFontMissingError));
    return *LabelFont::parse(morvane::testing::read_bytes(liberation("LiberationSans-Bold.ttf")),
                             "bold");
  });
  EXPECT_EQ(cell.get().error(), "Не найден шрифт Arial для этикетки");
  // The loader sees this change through its reference and would now succeed, so the repeated error
  // below can only come from the kept first outcome.
  installed = true;
  EXPECT_EQ(cell.get().error(), "Не найден шрифт Arial для этикетки");
  EXPECT_EQ(loads, 1);
}

// The process-wide font, in a fresh process of its own so that no other test
// has loaded it yet.
TEST(LabelFontDeathTest, EveryLayoutFailsUntilRestartWhenNoFontLoaded) {
  // In this style the child starts the test program again instead of going on from a fork, which
  // would carry over a font the parent had already loaded.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A failed check inside the child would not reach the parent, so both results are folded into
  // the exit code: 0 only if both calls fail with the font text. The font file is copied in
  // between the calls, so the second failure shows that the loading is not tried again.
  EXPECT_EXIT(
      {
        TestWorld world(false);
        const auto first = render_label("1234", 40, 30, false, false, std::nullopt);
        fs::copy_file(liberation("LiberationSans-Bold.ttf"), world.windir() + "/Fonts/arialbd.ttf");
        const auto second = render_label("1234", 40, 30, true, true, std::string("x"));
        const std::string text = "Не найден шрифт Arial для этикетки";
        std::exit(!first && first.error() == text && !second && second.error() == text ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(LabelFontDeathTest, LoadsFromWindirOnFirstUse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits with 0 only if the font loaded and its path ends in the first name of the
  // list.
  EXPECT_EXIT(
      {
        TestWorld world(true);
        auto font = label_font();
        std::exit(font && ends_with((*font)->path(), "arialbd.ttf") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace morvane::label

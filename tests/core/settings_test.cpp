/*
 * Checks how settings are read from JSON, validated, written back as text and saved to
 * settings.json, and how the data folder is found. Reading settles types and keys, while
 * validation is a separate step that judges ranges and returns the first problem. The saving tests
 * put faults into the file system calls, then compare the error text, the bytes of the old file
 * and the temporary files left in the folder. The merge tests lay the difference between two
 * records onto a third.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "core/data_dir.h"
#include "core/settings.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/fs_faults.h"
#include "platform/harness.h"
#include "support/case_name.h"
#include "support/test_world.h"

namespace morvane {
namespace {

using testing::slurp;
using testing::spit;

// The exact bytes of a default file: keys sorted, no spaces, empty texts written out, and whole
// floating-point values kept as `120.0` while the integer density stays `3`. A new setting or a
// changed default has to be entered here too.
constexpr const char* kDefaultFile =
    R"({"acceptance_only":true,"acceptance_window":120.0,"autostart":true,"background":true,"db_path":"",)"
    R"("density":3,"duplicates":5.0,"height":30.0,"mode":"windows","niimbot_address":"","niimbot_name":"",)"
    R"("ozon_address_format":"shelf","ozon_help_open":true,"ozon_print_received":false,"print_datetime":false,)"
    R"("printer":"","reaccept_print":true,"test_mode":false,"underline_number":false,"v2_defaults":true,)"
    R"("vertical":false,"width":40.0})";

TEST(SettingsText, DefaultsWithMarkerHaveExactBytes) {
  Settings s;
  // `v2_defaults` is a kept key, not a field, yet it is written in its sorted place before
  // `vertical`, since `2` comes before `e`.
  s.extra["v2_defaults"] = true;
  EXPECT_EQ(settings_file_text(s), kDefaultFile);
}

// A key that is absent takes its default, so an empty object equals a freshly made record.
TEST(SettingsText, EmptyObjectIsDefaultRecord) {
  auto s = settings_from_text("{}");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(*s, Settings{});
}

TEST(SettingsText, LeadingByteOrderMarksAndWhiteSpaceAreSkipped) {
  // Two marks in a row are given, so skipping just one would leave the second in front of the
  // object and the text would be refused.
  auto s = settings_from_text("\xEF\xBB\xBF\xEF\xBB\xBF \n{\"width\":58} \r\n");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->width, 58.0);
}

struct BadText {
  const char* name;
  const char* text;
  const char* error_part;
};

// The test library finds this overload through the argument's type, so it has to stay in the same
// namespace as BadText. Without it a failing case would not be shown as readable text.
void PrintTo(const BadText& c, std::ostream* os) {
  *os << testing::shown(c.text) << " -> error with " << testing::shown(c.error_part);
}

class SettingsTextRefused : public ::testing::TestWithParam<BadText> {};

TEST_P(SettingsTextRefused, WithReaderError) {
  auto s = settings_from_text(GetParam().text);
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().find(GetParam().error_part), std::string::npos) << s.error();
}

// A whole number written as `3.0` is still refused for density, which takes integers only.
// 9223372036854775808 is one more than the largest signed 64-bit value, so it has to give an error
// rather than wrap round. A known key given twice is refused, unlike an unknown one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsTextRefused,
    ::testing::Values(BadText{"Empty", "", "line 1 column 1"},
                      BadText{"Array", "[]", "expected a settings object"},
                      BadText{"WidthAsText", R"({"width":"58"})", "`width`"},
                      BadText{"DensityAsFloat", R"({"density":3.0})", "`density`"},
                      BadText{"DensityBeyondInt64", R"({"density":9223372036854775808})", "`density`"},
                      BadText{"BackgroundAsNumber", R"({"background":1})", "`background`"},
                      BadText{"PrinterNull", R"({"printer":null})", "`printer`"},
                      BadText{"KnownKeyTwice", R"({"mode":"a","mode":"b"})", "duplicate field `mode`"},
                      BadText{"SecondValue", R"({} {})", "line 1 column 4"},
                      BadText{"BadLiteralOnLineTwo", "{\n\"a\":tru}", "line 2 column"},
                      BadText{"String", "\"x\"", "expected a settings object"}),
    testing::CaseName());

TEST(SettingsText, UnknownKeyWrittenTwiceKeepsLastValue) {
  auto s = settings_from_text(R"({"zeta":1,"zeta":2})");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->extra.at("zeta"), 2);
}

TEST(SettingsText, DeepNestingIsAnErrorNotACrash) {
  // The nesting sits under a key that is no setting, so the depth limit has to hold for values
  // that would merely be kept.
  std::string deep = "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  auto s = settings_from_text(deep);
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().find("recursion limit"), std::string::npos) << s.error();
}

TEST(SettingsJson, IntegerWidthBecomesFloatAndNegativeDensityReads) {
  // Reading accepts the density of -1 because its type is right; only validate_settings below
  // refuses it. Code that skips validation can therefore hold values out of range.
  auto s = settings_from_json(Json::parse(R"({"width":58,"density":-1})"));
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->width, 58.0);
  EXPECT_EQ(s->density, -1);
  EXPECT_EQ(validate_settings(*s), "Проверьте тип принтера и насыщенность печати");
}

TEST(SettingsJson, UnknownKeysSurviveSortedAmongKnownKeys) {
  // The keys inside the kept value are sorted as well, so `b`, `a` comes back as `a`, `b`. The
  // numbers keep their kind: `2.0` stays a float and `1` an integer.
  auto s = settings_from_json(Json::parse(R"({"zeta":[{"b":1,"a":2.0}],"alpha":"x"})"));
  ASSERT_TRUE(s) << s.error();
  std::string text = settings_file_text(*s);
  EXPECT_NE(text.find(R"("acceptance_window":120.0,"alpha":"x","autostart")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("width":40.0,"zeta":[{"a":2.0,"b":1}]})"), std::string::npos) << text;
}

TEST(SettingsJson, TextsEscapeOnlyWhatJsonNeeds) {
  Settings s;
  s.printer = "Принтер \"A\"\\\t\x01/";
  std::string text = settings_file_text(s);
  EXPECT_NE(text.find(R"("printer":"Принтер \"A\"\\\t\u0001/")"), std::string::npos) << text;
}

struct Validation {
  const char* name;
  const char* json;
  const char* problem;  // "" for none
};

void PrintTo(const Validation& c, std::ostream* os) {
  *os << c.json << " -> \"" << c.problem << '"';
}

class SettingsValidation : public ::testing::TestWithParam<Validation> {};

TEST_P(SettingsValidation, FirstProblemDecides) {
  auto s = settings_from_json(Json::parse(GetParam().json));
  ASSERT_TRUE(s) << s.error();
  // A record without a problem gives an empty optional, which value_or turns into the "" that the
  // table uses.
  EXPECT_EQ(validate_settings(*s).value_or(""), GetParam().problem);
}

// The upper bounds themselves are allowed: width 200, height 300, window 3600, duplicates 60 and
// density 5 pass together, while 300.5, 3600.5 and 6 fail. Zero is allowed for duplicates but not
// for width. A width of 250 with a bad address format reports the size, so the order of the checks
// is fixed too.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsValidation,
    ::testing::Values(
        Validation{"Defaults", R"({})", ""},
        Validation{"UpperBounds", R"({"width":200,"height":300,"acceptance_window":3600,"duplicates":60,"density":5})",
                   ""},
        Validation{"LowerBounds", R"({"duplicates":0,"density":1,"acceptance_window":0.5})", ""},
        Validation{"ZeroWidth", R"({"width":0})", "Проверьте размер этикетки"},
        Validation{"HeightOverMaximum", R"({"height":300.5})", "Проверьте размер этикетки"},
        Validation{"SizeCheckedFirst", R"({"width":250,"ozon_address_format":"x"})", "Проверьте размер этикетки"},
        Validation{"ZeroAcceptanceWindow", R"({"acceptance_window":0})", "Время приёмки должно быть от 1 до 3600 секунд"},
        Validation{"AcceptanceWindowOverMaximum", R"({"acceptance_window":3600.5})",
                   "Время приёмки должно быть от 1 до 3600 секунд"},
        Validation{"NegativeDuplicates", R"({"duplicates":-0.1})",
                   "Интервал повторного скана должен быть от 0 до 60 секунд"},
        Validation{"ModeIsCaseSensitive", R"({"mode":"Windows"})", "Проверьте тип принтера и насыщенность печати"},
        Validation{"DensityOverMaximum", R"({"density":6})", "Проверьте тип принтера и насыщенность печати"},
        Validation{"AddressFormatIsCaseSensitive", R"({"ozon_address_format":"Full"})",
                   "Проверьте формат адреса Ozon"}),
    testing::CaseName());

// JSON has no way to write these values, so the record is filled directly. NaN compares as false
// with every bound, so a check that only asks whether a value is too small or too large would let
// it through.
TEST(SettingsValidation, NonFiniteSizesAreRefused) {
  Settings s;
  s.width = std::numeric_limits<double>::infinity();
  EXPECT_EQ(validate_settings(s), "Проверьте размер этикетки");
  // The record is reset so that the infinite width cannot decide the second result.
  s = Settings{};
  s.duplicates = std::nan("");
  EXPECT_EQ(validate_settings(s), "Интервал повторного скана должен быть от 0 до 60 секунд");
}

// The temporary files of settings.json left in the data folder.
std::vector<std::string> temporary_files(const std::string& dir) {
  std::vector<std::string> out;
  // The iterator below throws on a folder that does not exist; before a first save there may be
  // none, which counts as no temporary files.
  if (!std::filesystem::exists(dir)) return out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    // Both ends are checked because the part between them differs from save to save; settings.json
    // itself lacks the `.tmp` ending.
    if (name.starts_with("settings.") && name.ends_with(".tmp")) out.push_back(name);
  }
  return out;
}

TEST(SettingsFile, SaveCreatesTheDataFolderAndRoundTrips) {
  testing::TestWorld world(false);
  Settings s;
  s.printer = "Zebra";
  s.extra["v2_defaults"] = true;
  ASSERT_TRUE(save_settings_file(s));
  std::string text = slurp(world.data_dir() + "/settings.json");
  // The file holds the text of settings_file_text and nothing more, so the tests below can compare
  // whole files with it.
  EXPECT_EQ(text, settings_file_text(s));
  EXPECT_TRUE(temporary_files(world.data_dir()).empty());
  auto back = settings_from_text(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);
}

TEST(SettingsFile, FailedMoveKeepsTheOldFileAndNamesTheSystemError) {
  testing::TestWorld world(false);
  // A folder in the target's place makes the final move fail.
  std::filesystem::create_directories(world.data_dir() + "/settings.json/inner");
  auto r = save_settings_file(Settings{});
  ASSERT_FALSE(r);
  // A search backwards from position 0 can match only at the start, so a result of 0 means that
  // the text begins with this prefix.
  EXPECT_EQ(r.error().rfind("Не удалось сохранить настройки: ", 0), 0u) << r.error();
  EXPECT_NE(r.error().find("(os error "), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(world.data_dir() + "/settings.json/inner"));
  // The write's own temporary file goes again: failed saves leave no litter.
  EXPECT_TRUE(temporary_files(world.data_dir()).empty());
}

// A file where the data folder should be: the save names the folder it could
// not make, in the program's words with the system's after them.
TEST(SettingsFile, AFileInTheFoldersPlaceIsRefusedInTheProgramsWords) {
  testing::TestWorld world(false);
  // The data folder's own path is taken by a plain file, so the save fails before it can write any
  // settings.
  testing::spit(world.data_dir(), "not a folder");
  auto r = save_settings_file(Settings{});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind(std::string(kSettingsSaveFailed) + "не удалось создать папку " + app_data_dir() + " (", 0),
            0u)
      << r.error();
  EXPECT_TRUE(r.error().ends_with(")")) << r.error();
  // The file in the way is neither replaced nor removed.
  EXPECT_EQ(testing::slurp(world.data_dir()), "not a folder");
}

// Picks the calls that a fault applies to by the last part of their path. A temporary file has
// another name, so a rename fault with this filter acts on the target of the move.
bool is_settings_file(std::string_view path) { return platform::path_file_name(path) == "settings.json"; }

// An antivirus or a sync client has settings.json open: the replace is
// refused until it lets go (on Windows, whatever its share mode).
TEST(SettingsFile, ATargetHeldForAMomentIsReplacedOnceLetGo) {
  testing::TestWorld world(false);
  Settings old;
  old.printer = "Old";
  ASSERT_TRUE(save_settings_file(old));
  platform::FsFaults faults;
  // The first five moves are refused and the sixth goes through, so the save succeeds only if it
  // tries again at least five times.
  faults.inject_times(platform::FsCall::rename, platform::FsFault::busy, 5, is_settings_file);
  Settings next;
  next.printer = "New";
  auto r = save_settings_file(next);
  ASSERT_TRUE(r) << r.error();
  // Without this count the test would also pass if the fault had never been met.
  EXPECT_EQ(faults.failures(platform::FsCall::rename), 5);
  EXPECT_EQ(slurp(world.data_dir() + "/settings.json"), settings_file_text(next));
  EXPECT_TRUE(temporary_files(world.data_dir()).empty());
}

TEST(SettingsFile, ATargetThatStaysHeldKeepsItsOldTextAndNoTemporaryFile) {
  testing::TestWorld world(false);
  Settings old;
  old.printer = "Old";
  ASSERT_TRUE(save_settings_file(old));
  const std::string before = slurp(world.data_dir() + "/settings.json");
  platform::FsFaults faults;
  // No number of times is given, so each attempt is refused and the save has to give up in the
  // end.
  faults.inject(platform::FsCall::rename, platform::FsFault::busy, is_settings_file);
  Settings next;
  next.printer = "New";
  auto r = save_settings_file(next);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), std::string(kSettingsSaveFailed) + "файл " + platform::path_join(app_data_dir(), "settings.json") +
                           " занят другой программой (" + platform::fs_fault_error(platform::FsFault::busy).text() +
                           ")");
  // The sum of the waits is compared exactly, so a change to the number or length of the retries
  // has to change this figure as well.
  EXPECT_EQ(faults.paused(), std::chrono::milliseconds(4630));  // a few seconds, then it gives up
  EXPECT_EQ(slurp(world.data_dir() + "/settings.json"), before);
  EXPECT_TRUE(temporary_files(world.data_dir()).empty());
}

// The new file itself, held from the moment it is made (an antivirus looks
// at every new file): the refusal names that file.
TEST(SettingsFile, ATemporaryFileThatStaysHeldIsNamedAsHeld) {
  testing::TestWorld world(false);
  // A first save without faults makes the folder and the file, so the second can fail only at its
  // temporary file.
  ASSERT_TRUE(save_settings_file(Settings{}));
  platform::FsFaults faults;
  faults.inject(platform::FsCall::create, platform::FsFault::busy,
                [](std::string_view p) { return p.ends_with(".tmp"); });
  auto r = save_settings_file(Settings{});
  ASSERT_FALSE(r);
  // The middle of the temporary name is not known to the test, so the message is checked from its
  // start up to `settings.` and from `.tmp` to its end.
  const std::string start = std::string(kSettingsSaveFailed) + "файл " + platform::path_join(app_data_dir(), "settings.");
  EXPECT_TRUE(r.error().starts_with(start)) << r.error();
  EXPECT_TRUE(r.error().ends_with(".tmp занят другой программой (" +
                                  platform::fs_fault_error(platform::FsFault::busy).text() + ")"))
      << r.error();
}

// One case of a three-way merge. The difference between `before` and `after` is laid onto `base`;
// a value that is equal in both leaves the base's own value alone, even when that differs from
// them.
struct Change {
  const char* name;
  const char* base;    // the file's own settings
  const char* before;  // the record the change was made on
  const char* after;   // the record saved
  const char* merged;  // the keys that differ from the defaults in the result
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.after << " over " << c.base; }

class SettingsChange : public ::testing::TestWithParam<Change> {};

// Only what the save changed goes over the file's own settings: a setting,
// a kept key added, changed or dropped; everything else stays the file's.
TEST_P(SettingsChange, LaysOnlyTheChangeOntoTheBase) {
  // value() throws when a table entry cannot be read, so a mistake in the table fails its case
  // instead of comparing default records.
  auto read = [](const char* json) { return settings_from_json(Json::parse(json)).value(); };
  const Settings merged = settings_with_change(read(GetParam().base), read(GetParam().before), read(GetParam().after));
  EXPECT_EQ(merged, read(GetParam().merged));
}

// Setting test_mode from true back to false counts as a change although false is the default,
// because `after` is compared with `before` and not with the defaults. In the last case `gamma`
// goes even though the base holds another value for it than `before`, and `alpha` stays because
// neither record mentions it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsChange,
    ::testing::Values(
        Change{"NothingChanged", R"({"printer":"P","width":58,"db_path":"C:\\wb.db","v2_defaults":true})",
               R"({"v2_defaults":true})", R"({"v2_defaults":true})",
               R"({"printer":"P","width":58,"db_path":"C:\\wb.db","v2_defaults":true})"},
        Change{"OneSettingChanged", R"({"printer":"P","width":58,"autostart":false})", R"({})",
               R"({"printer":"Zebra"})", R"({"printer":"Zebra","width":58,"autostart":false})"},
        Change{"ChangedBackToTheDefault", R"({"test_mode":true,"height":25})", R"({"test_mode":true})",
               R"({"test_mode":false})", R"({"height":25})"},
        Change{"KeptKeysAddedChangedAndDropped", R"({"alpha":1,"beta":[1],"gamma":"g"})",
               R"({"beta":[1],"gamma":"x"})", R"({"beta":[2],"delta":{"a":1}})",
               R"({"alpha":1,"beta":[2],"delta":{"a":1}})"}),
    testing::CaseName());

// Another writer (a second launch, say) saves while this one sits between
// writing its temporary file and moving it into place.
TEST(SettingsFile, OverlappingWritersNeverShareATemporaryFile) {
  testing::TestWorld world(false);
  // Static, so the lambda below can use it without a capture. The assignment that follows clears
  // it again when the test is repeated in one process.
  static bool nested_saved = false;
  nested_saved = false;
  platform::FsFaults faults;
  faults.before(platform::FsCall::rename, [] {
    if (!nested_saved) {
      // Set before the nested save, because that save makes a rename of its own and comes back
      // into this hook; set afterwards, the saves would nest without end.
      nested_saved = true;
      Settings other;
      other.printer = "Other";
      EXPECT_TRUE(save_settings_file(other));
    }
  });
  Settings mine;
  mine.printer = "Mine";
  auto r = save_settings_file(mine);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(nested_saved);
  // The outer move comes last, so its text wins. With a shared temporary name the nested save
  // would have moved the outer one's file away, and this move would fail or put the wrong text in
  // place.
  EXPECT_EQ(slurp(world.data_dir() + "/settings.json"), settings_file_text(mine));
  EXPECT_TRUE(temporary_files(world.data_dir()).empty());
}

struct SaveFault {
  const char* name;
  platform::FsCall call;
  platform::FsFault fault;
  const char* prefix;  // what the error text begins with, before the system's text
};

void PrintTo(const SaveFault& c, std::ostream* os) { *os << c.name; }

class SettingsSaveFault : public ::testing::TestWithParam<SaveFault> {};

// A failing write, flush or move leaves the old file as it was and reports
// the system's error after the program's words.
TEST_P(SettingsSaveFault, KeepsTheOldFileAndReportsTheError) {
  testing::TestWorld world(false);
  Settings old;
  old.printer = "Old";
  ASSERT_TRUE(save_settings_file(old));
  // The bytes are taken before the fault is set, so the last check compares the file with what was
  // really there.
  const std::string before = slurp(world.data_dir() + "/settings.json");
  {
    platform::FsFaults faults;
    // No path filter is given, so the fault is not tied to one file name.
    faults.inject(GetParam().call, GetParam().fault);
    Settings next;
    next.printer = "New";
    auto r = save_settings_file(next);
    ASSERT_FALSE(r);
    // Win32 takes a refused replace for a file another program holds and
    // names the file between the two; the system's text is there either way.
    EXPECT_TRUE(r.error().starts_with(GetParam().prefix)) << r.error();
    EXPECT_NE(r.error().find(platform::fs_fault_error(GetParam().fault).text()), std::string::npos) << r.error();
  }
  EXPECT_EQ(slurp(world.data_dir() + "/settings.json"), before);
}

// The three cases stop the save at successive stages: writing the new text, flushing it and moving
// it into place.
INSTANTIATE_TEST_SUITE_P(
    SystemCalls, SettingsSaveFault,
    ::testing::Values(SaveFault{"DiskFullOnWrite", platform::FsCall::write, platform::FsFault::disk_full,
                                "Не удалось сохранить настройки: "},
                      SaveFault{"FlushFails", platform::FsCall::flush, platform::FsFault::io_error,
                                "Не удалось сохранить настройки: "},
                      SaveFault{"MoveFails", platform::FsCall::rename, platform::FsFault::access_denied,
                                "Не удалось сохранить настройки: "}),
    testing::CaseName());

TEST(DataDir, FallsBackToCurrentFolderWhenAppdataIsUnusable) {
  testing::TestWorld world(false);
  // The folders are joined with the system's separator.
  const std::string below = std::string(1, platform::kPathSeparator) + "tarvik_tools" + platform::kPathSeparator + "morvane";
  EXPECT_EQ(app_data_dir(), world.appdata() + below);
  // An empty value counts as unusable, just like the bytes below that are not valid UTF-8; both
  // lead to the current folder instead of an error.
  platform::env_set("APPDATA", "");
  EXPECT_EQ(app_data_dir(), "." + below);
  platform::env_set("APPDATA", "\xff\xfe");
  EXPECT_EQ(app_data_dir(), "." + below);
}

}  // namespace
}  // namespace morvane

/*
 * Drives the save_settings command and checks that settings.json, the autostart Run value and the
 * settings in Core change together or not at all. A test usually brings the three into agreement
 * with start_with, sends a whole settings record as JSON, then reads each place back. Failures are
 * provoked by bad values, a denied registry key, or file faults. The last group starts from a Core
 * that holds defaults because the file could not be read, where a save has to merge the user's
 * change into what the file says.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "app/autostart.h"
#include "app/startup.h"
#include "command_fixture.h"
#include "platform/fs.h"
#include "platform/fs_faults.h"
#include "platform/sim/registry_sim.h"
#include "support/case_name.h"
#include "support/eventually.h"

namespace morvane::testing {
namespace {

using nlohmann::json;
namespace sim = platform::sim;

class SaveSettings : public CommandTest {
 protected:
  std::string settings_path() const { return world.data_dir() + "/settings.json"; }

  // settings.json holds `s`, Core has it, and the Run value matches its autostart.
  void start_with(const Settings& s) {
    core->settings.value = s;
    ASSERT_TRUE(save_settings_file(s));
    ASSERT_TRUE(sync_autostart(s.autostart));
  }
  // Empty when the key or the value is missing, which is how autostart off looks here.
  std::string run_value() const {
    const json keys = sim::registry_read_world()["keys"];
    if (!keys.contains(kRunKey) || !keys[kRunKey].contains("Морвейн")) return "";
    return keys[kRunKey]["Морвейн"]["data"];
  }
  static json as_arg(const Settings& s) { return {{"settings", settings_to_json(s)}}; }
};

struct Refusal {
  const char* name;
  // Merged over a valid record, so the named member is the one reason for the refusal.
  json change;  // members put into the sent record
  const char* error;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class SaveSettingsRefused : public SaveSettings, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SaveSettingsRefused, LeavesFileRunValueAndCoreUnchanged) {
  Settings before;
  before.autostart = false;
  start_with(before);
  // The raw text is kept, so even a rewrite with the same settings in another layout would show.
  const std::string file = slurp(settings_path());
  json sent = settings_to_json(before);
  sent.update(GetParam().change);
  sent["autostart"] = true;  // a refused record must not reach the Run key either
  auto r = call("save_settings", {{"settings", sent}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), GetParam().error);
  EXPECT_EQ(slurp(settings_path()), file);
  EXPECT_EQ(run_value(), "");
  EXPECT_EQ(core->settings.value, before);
}

// Some values sit just outside the range named in the message: 0 for a window of 1 to 3600
// seconds, 61 for an interval of 0 to 60.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveSettingsRefused,
    ::testing::Values(Refusal{"WidthZero", {{"width", 0}}, "Проверьте размер этикетки"},
                      Refusal{"HeightTooLarge", {{"height", 300.5}}, "Проверьте размер этикетки"},
                      Refusal{"AcceptanceWindowZero", {{"acceptance_window", 0}},
                              "Время приёмки должно быть от 1 до 3600 секунд"},
                      Refusal{"DuplicatesTooLong", {{"duplicates", 61}},
                              "Интервал повторного скана должен быть от 0 до 60 секунд"},
                      Refusal{"DensitySix", {{"density", 6}}, "Проверьте тип принтера и насыщенность печати"},
                      Refusal{"UnknownMode", {{"mode", "usb"}}, "Проверьте тип принтера и насыщенность печати"},
                      Refusal{"UnknownAddressFormat", {{"ozon_address_format", "long"}},
                              "Проверьте формат адреса Ozon"}),
    morvane::testing::CaseName());

// A kept key nested beyond the settings reader's depth limit would be written
// and then refused at the next start, resetting every setting: the save
// refuses it instead and the old file keeps loading.
struct DeepKept {
  std::string name;
  int levels;  // nested arrays under the kept key (the settings object is one more)
  bool saved;
};

void PrintTo(const DeepKept& c, std::ostream* os) { *os << c.name << " (" << c.levels << " levels)"; }

class SaveSettingsDeepKept : public SaveSettings, public ::testing::WithParamInterface<DeepKept> {};

// Wraps an empty array levels - 1 times: 1 gives [], 3 gives [[[]]].
json nested_arrays(int levels) {
  json v = json::array();
  for (int i = 1; i < levels; ++i) v = json::array({std::move(v)});
  return v;
}

// The boundary counts the settings object too: 127 arrays make 128 levels and still load, while
// one array more is refused. The autostart and printer changes travel with the deep key, so a
// refusal has to undo or withhold them as well.
TEST_P(SaveSettingsDeepKept, IsSavedOnlyWhenTheNextStartCanReadIt) {
  Settings before;
  before.autostart = false;
  before.printer = "старый";
  start_with(before);
  const std::string file = slurp(settings_path());
  json sent = settings_to_json(before);
  sent["autostart"] = true;
  sent["printer"] = "новый";
  sent["deep"] = nested_arrays(GetParam().levels);
  auto r = call("save_settings", {{"settings", sent}});
  // Loaded from disk as the next start would do it. The notice must be empty in both outcomes,
  // because a refused save leaves the old, readable file.
  LoadedSettings loaded = load_settings_at_start(world.data_dir());
  EXPECT_EQ(loaded.notice, "");
  if (GetParam().saved) {
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(loaded.settings.printer, "новый");
    EXPECT_EQ(loaded.settings.extra.at("deep"), sent["deep"]);
    return;
  }
  ASSERT_FALSE(r);
  // Compared up to the column, whose number depends on the text being parsed.
  EXPECT_TRUE(r.error().starts_with("Не удалось сохранить настройки: при следующем запуске их нельзя было бы "
                                    "прочитать (recursion limit exceeded at line 1 column "))
      << r.error();
  EXPECT_EQ(slurp(settings_path()), file);
  EXPECT_EQ(loaded.settings, before);
  EXPECT_EQ(core->settings.value, before);
  EXPECT_EQ(run_value(), "");  // switched on, then off again
  // The refused save must not leave its temporary file behind either.
  for (const auto& e : std::filesystem::directory_iterator(world.data_dir()))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveSettingsDeepKept,
                         ::testing::Values(DeepKept{"Kept127Levels", 127, true},
                                           DeepKept{"Kept128Levels", 128, false},
                                           DeepKept{"Kept1000Levels", 1000, false}),
                         CaseName());

TEST_F(SaveSettings, AutostartFailureSavesNothing) {
  Settings before;
  before.autostart = false;
  start_with(before);
  const std::string file = slurp(settings_path());
  // Set after start_with, which syncs the Run value itself, so the denial meets the save alone.
  // The world written here has no keys, which agrees with autostart being off.
  ASSERT_TRUE(sim::registry_write_world({{"keys", json::object()}, {"faults", {{"deny", {kRunKey}}}}}));
  Settings next = before;
  next.autostart = true;
  // A second change beside autostart, so a partly applied record would show in the file or in
  // Core.
  next.printer = "P";
  auto r = call("save_settings", as_arg(next));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Нет доступа к автозапуску: Access is denied. (os error 5)");
  EXPECT_EQ(slurp(settings_path()), file);
  EXPECT_EQ(core->settings.value, before);
}

TEST_F(SaveSettings, FailedWriteRollsAutostartBack) {
  Settings before;
  before.autostart = false;
  start_with(before);
  const std::string file = slurp(settings_path());
  platform::FsFaults faults;  // the temporary settings file cannot be created
  // The temporary name has a varying middle part, so it is matched by its two ends. With no
  // separator in the path, find_last_of gives npos, and npos + 1 wraps to 0, which takes the whole
  // path as the name.
  faults.inject(platform::FsCall::create, platform::FsFault::access_denied, [](std::string_view path) {
    const std::string_view name = path.substr(path.find_last_of("/\\") + 1);
    return name.starts_with("settings.") && name.ends_with(".tmp");
  });
  Settings next = before;
  next.autostart = true;
  auto r = call("save_settings", as_arg(next));
  ASSERT_FALSE(r);
  // The system's part of the text is not pinned, just that an error code is reported.
  EXPECT_NE(r.error().find("(os error "), std::string::npos) << r.error();
  EXPECT_EQ(run_value(), "");  // switched on, then off again
  EXPECT_EQ(slurp(settings_path()), file);
  EXPECT_EQ(core->settings.value, before);
}

TEST_F(SaveSettings, SuccessStoresAppliesAndAnswersTheSnapshot) {
  Settings before;
  before.autostart = false;
  start_with(before);
  // This notice and the printed status below are left over from before the save; the checks
  // further down expect both to be replaced.
  core->settings_problem.value = "start-up notice";
  core->status.value["wb"] = MarketplaceStatus{"printed", "5", "T", "D", "09:00:00"};
  json sent = settings_to_json(before);
  sent["autostart"] = true;
  sent["acceptance_only"] = false;
  sent["reaccept_print"] = false;
  // A fraction, to show that the value is not rounded on its way to the scanner side.
  sent["acceptance_window"] = 30.5;
  sent["zeta"] = {{"kept", 1.25}};
  sent.erase("printer");  // a missing key takes its default
  auto r = call("save_settings", {{"settings", sent}});
  ASSERT_TRUE(r) << r.error();
  const json state = json::parse(*r);

  EXPECT_EQ(state["settingsProblem"], "");
  EXPECT_EQ(state["settings"]["zeta"], json({{"kept", 1.25}}));
  EXPECT_EQ(state["status"]["wb"]["title"], "Нет доступа к базе WB");  // recomputed: no database here
  // The file is compared with what Core now holds, so the two cannot drift apart.
  EXPECT_EQ(slurp(settings_path()), settings_file_text(core->settings.value));
  EXPECT_NE(slurp(settings_path()).find(R"("zeta":{"kept":1.25})"), std::string::npos);
  EXPECT_EQ(run_value(), autostart_command(*platform::executable_path()));
  // core->wb keeps its own copies of these three settings, so a save that updated core->settings
  // alone would leave the old values in use there.
  EXPECT_FALSE(core->wb->acceptance_only.load());
  EXPECT_FALSE(core->wb->reaccept_print.load());
  EXPECT_EQ(core->wb->acceptance_window, 30.5);
  EXPECT_EQ(core->db_problem.value, kWbDbNotFound);

  const auto all = events.all();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().name, "status");
  EXPECT_EQ(all.back().payload["marketplace"], "wb");
  // Built from the snapshot, including its time, so the event and the command's answer must
  // describe the same status. The cell is empty: the "5" of the printed status is gone.
  EXPECT_EQ(all.back().payload["status"], status_to_json(MarketplaceStatus{
                                             state["status"]["wb"]["kind"], "", state["status"]["wb"]["title"],
                                             state["status"]["wb"]["detail"], state["status"]["wb"]["at"]}));
  // The page gets the event's keys in byte order (the snapshot keeps its own order).
  const json& wb = state["status"]["wb"];
  EXPECT_EQ(all.back().text, R"({"marketplace":"wb","status":{"at":)" + wb["at"].dump() + R"(,"cell":"","detail":)" +
                                 wb["detail"].dump() + R"(,"kind":)" + wb["kind"].dump() + R"(,"title":)" +
                                 wb["title"].dump() + "}}");
}

TEST_F(SaveSettings, IdenticalSettingsStillRewriteProbeAndEmit) {
  start_with(Settings{});
  // With the file removed, only a real write can bring it back. A save that skipped unchanged
  // settings would fail here.
  std::filesystem::remove(settings_path());
  core->settings_problem.value = "x";
  ASSERT_TRUE(call("save_settings", as_arg(Settings{})));
  EXPECT_EQ(slurp(settings_path()), settings_file_text(Settings{}));
  EXPECT_EQ(core->settings_problem.value, "");
  // One event for the whole save, with no extra ones for the probe.
  EXPECT_EQ(events.names(), std::vector<std::string>{"status"});
}

TEST_F(SaveSettings, DatabasePathIsTrimmedOrFoundAgain) {
  start_with(Settings{});
  const std::string standard = world.appdata() + "/com.example/wb_point_desktop/wb_point_db.sqlite";
  // An empty file is enough for the search to find it by its place.
  spit(standard, "");
  Settings next;
  next.db_path = " /elsewhere/wb.sqlite ";
  ASSERT_TRUE(call("save_settings", as_arg(next)));
  EXPECT_EQ(wb_db_path(*core->wb), "/elsewhere/wb.sqlite");
  // The file keeps the path as typed, spaces included; the trimmed form is used for opening the
  // database.
  EXPECT_NE(slurp(settings_path()).find(R"("db_path":" /elsewhere/wb.sqlite ")"), std::string::npos);
  // Blank after trimming counts as no path, so the standard place is searched again and replaces
  // /elsewhere/wb.sqlite.
  next.db_path = "   ";
  ASSERT_TRUE(call("save_settings", as_arg(next)));
  EXPECT_EQ(wb_db_path(*core->wb), standard);
}

TEST_F(SaveSettings, BackgroundChangeStopsAndStartsTheScanner) {
  start_with(Settings{});
  ASSERT_FALSE(scanner_running());
  Settings next;
  next.background = false;
  ASSERT_TRUE(call("save_settings", as_arg(next)));
  EXPECT_FALSE(scanner_running());
  next.background = true;
  ASSERT_TRUE(call("save_settings", as_arg(next)));
  // Polled, because the scanner may come up after the command has returned.
  EXPECT_TRUE(eventually([] { return scanner_running(); }));
  // Unchanged: neither started nor stopped.
  ASSERT_TRUE(call("save_settings", as_arg(next)));
  EXPECT_TRUE(scanner_running());
}

// Two writers of settings.json (this command and the WB database discovery
// or locate_db) share its temporary file; interleaved, one writer's rename
// finds the temporary gone and its save fails.
TEST_F(SaveSettings, ConcurrentWritersOfTheFileNeverFail) {
  start_with(Settings{});
  std::atomic<bool> stop{false};
  std::thread other([&] {
    while (!stop) {
      // The command has to hold this same mutex while it writes; otherwise the two saves could
      // interleave.
      std::lock_guard lock(core->settings.mutex);  // as the discovery thread writes
      EXPECT_TRUE(save_settings_file(core->settings.value));
    }
  });
  // Many rounds, since a clash depends on timing and a single save could miss it.
  for (int i = 0; i < 200; ++i) {
    auto r = call("save_settings", as_arg(Settings{}));
    ASSERT_TRUE(r) << r.error();
  }
  stop = true;
  // Joined before the file is read, so no write is under way. Both writers store the defaults, so
  // the content does not depend on which came last.
  other.join();
  EXPECT_EQ(slurp(settings_path()), settings_file_text(Settings{}));
}

// The start could not read settings.json (another program held it): the
// program ran on defaults, and a save must not replace the user's real file
// with them.
class SaveSettingsUnread : public SaveSettings {
 protected:
  // The user's file: their printer, database, label and interval, a kept key.
  Settings on_disk() const {
    Settings s;
    s.printer = "Zebra ZD410";
    s.db_path = "D:\\WB\\wb.db";
    s.width = 58;
    s.height = 40;
    s.duplicates = 12;
    s.autostart = false;
    s.extra["v2_defaults"] = true;
    s.extra["zeta"] = json::array({1, 2});
    return s;
  }
  // What the start put in its place, as run() does with a held file.
  void start_unread() {
    ASSERT_TRUE(save_settings_file(on_disk()));
    Settings stand_in;
    stand_in.extra["v2_defaults"] = true;  // the one-time step, not saved
    core->settings.value = stand_in;
    core->settings_file_unread = true;
    core->settings_problem.value = "Не удалось прочитать настройки: …";
  }
  // The worker picks their printer again on the page that shows the defaults.
  json picked_again() const {
    json sent = settings_to_json(core->settings.value);
    sent["printer"] = "Zebra ZD410 (копия 1)";
    return {{"settings", sent}};
  }
  // Compares the whole last part of the path, so settings.json matches and a name like
  // settings.12-1.tmp does not.
  static bool is_settings_file(std::string_view path) { return platform::path_file_name(path) == "settings.json"; }
};

TEST_F(SaveSettingsUnread, ReadsTheFileFirstAndKeepsEverySettingButTheChange) {
  start_unread();
  auto r = call("save_settings", picked_again());
  ASSERT_TRUE(r) << r.error();
  // The file's settings with the one change on top, not the record that was sent.
  Settings expected = on_disk();
  expected.printer = "Zebra ZD410 (копия 1)";
  EXPECT_EQ(core->settings.value, expected);
  EXPECT_EQ(slurp(settings_path()), settings_file_text(expected));
  // Cleared once the file has been read, as Core and the file agree again.
  EXPECT_FALSE(core->settings_file_unread);
  const json state = json::parse(*r);
  EXPECT_EQ(state["settingsProblem"], "");
  EXPECT_EQ(state["settings"]["width"], 58.0);
  EXPECT_EQ(run_value(), "");  // the file's autostart: off
}

TEST_F(SaveSettingsUnread, AFileStillHeldIsNotReplacedAndTheSaveFails) {
  start_unread();
  const std::string file = slurp(settings_path());
  const Settings before = core->settings.value;
  platform::FsFaults faults;
  // The fault covers settings.json alone. Temporary files can still be created, which is why the
  // end of the test looks for leftovers.
  faults.inject(platform::FsCall::create, platform::FsFault::busy, is_settings_file);
  auto r = call("save_settings", picked_again());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Не удалось сохранить настройки: файл " + settings_path() +
                           " занят другой программой, а прежние настройки из него ещё не прочитаны (" +
                           platform::fs_fault_error(platform::FsFault::busy).text() + ")");
  EXPECT_EQ(slurp(settings_path()), file);
  EXPECT_EQ(core->settings.value, before);
  // Still set, so a later save has to read the file before it replaces it.
  EXPECT_TRUE(core->settings_file_unread);
  for (const auto& e : std::filesystem::directory_iterator(world.data_dir()))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

TEST_F(SaveSettingsUnread, AFileNowDamagedIsCopiedAsideAndTheSaveGoesAhead) {
  start_unread();
  // Readable now but not valid JSON, so there are no earlier settings to merge. The save goes
  // ahead from Core's values plus the change, and the damaged bytes are kept in a copy.
  spit(settings_path(), "{broken");
  auto r = call("save_settings", picked_again());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(slurp(world.data_dir() + "/settings.corrupt.json"), "{broken");
  EXPECT_EQ(core->settings.value.printer, "Zebra ZD410 (копия 1)");
  EXPECT_EQ(slurp(settings_path()), settings_file_text(core->settings.value));
  EXPECT_FALSE(core->settings_file_unread);
}

// The found path holds for this run; the file waits for the user's next save.
TEST_F(SaveSettingsUnread, LocatingTheDatabaseLeavesTheFileAlone) {
  start_unread();
  const std::string file = slurp(settings_path());
  const std::string standard = world.appdata() + "/com.example/wb_point_desktop/wb_point_db.sqlite";
  // The content does not matter to the search: the path is answered and put into Core even though
  // this is no database.
  spit(standard, "not a database");
  EXPECT_EQ(call_json("locate_db"), standard);
  EXPECT_EQ(core->settings.value.db_path, standard);
  EXPECT_EQ(slurp(settings_path()), file);
  // The flag must outlast the new path in Core; if it were cleared here, the next save would write
  // the defaults over the user's file.
  EXPECT_TRUE(core->settings_file_unread);
}

}  // namespace
}  // namespace morvane::testing

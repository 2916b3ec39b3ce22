// The installation: its order of checks and texts, the scanner and slot
// effects, the installer it starts and how, and the real exit on success.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "platform/env.h"
#include "platform/harness.h"
#include "platform/shell_execute.h"
#include "support/case_name.h"
#include "support/program.h"
#include "support/wait_limits.h"
#include "updates/installer.h"
#include "updates_fixture.h"

namespace morvane::testing {
namespace {

namespace fs = std::filesystem;

// Expected before a failed signature, an unknown file kind and a refused start. The queue, a
// missing file, an excessive size and the update's state have complete sentences without it.
constexpr const char* kInstallPrefix = "Не удалось установить обновление: ";
// Expected word for word even where the configured wait is 400 ms: the 60 in it is fixed text, not
// worked out from install_queue_wait.
constexpr const char* kQueueText = "Принтер не закончил очередь за 60 секунд. Обновление отменено, задания сохранены";

class InstallTest : public UpdatesTest {
 protected:
  // The hooks capture this, which holds because GoogleTest builds a new fixture for each test; the
  // counters therefore start at zero too. A test may replace a hook before it calls
  // install_update.
  InstallTest() {
    platform::env_unset("MORVANE_UPDATE_URL");
    hooks.stop_scanner = [this] { ++stops; };
    hooks.start_scanner = [this] { ++starts; };
    hooks.cleanup_before_exit = [this] { ++cleanups; };
    // A start that slips through shows as a failure here instead of ending
    // the test process; the death test lifts this.
    refuse_starts(2);
  }

  // Leaves room for about 20 looks at the queue (400 ms / 20 ms), so a test whose queue never
  // empties ends in under a second or so.
  UpdaterConfig fast_config() {
    auto c = config();
    c.install_queue_wait = std::chrono::milliseconds(400);
    c.install_queue_poll = std::chrono::milliseconds(20);
    return c;
  }

  // A check and a finished download of this fixture file.
  std::shared_ptr<Updater> downloaded(const std::string& file = "setup.exe", UpdaterConfig c = {}) {
    // A config with an empty endpoint counts as "none given" and is replaced whole by
    // fast_config(). A test that changes a single value therefore has to start from fast_config(),
    // or its change is lost.
    vendor::ReleaseOffer release;
    release.file = file;
    offer(release);
    auto u = make_updater(c.endpoint.empty() ? fast_config() : c);
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and this
    // function returns the updater.
    EXPECT_TRUE(check_update(*u, core));
    EXPECT_TRUE(download_ends(*u));
    EXPECT_TRUE(u->downloaded_version());
    return u;
  }

  void set_background(bool on) {
    std::lock_guard lock(core->settings.mutex);
    core->settings.value.background = on;
  }

  // The installer starts recorded in actions.log.
  std::vector<nlohmann::json> starts_logged() {
    // The log is filtered by action, so other entries do not disturb the counts. A refused start
    // is logged as well, which lets tests inspect the command although nothing ran.
    std::vector<nlohmann::json> out;
    for (auto& a : read_actions(world.platform_dir()))
      if (a["action"] == "shell_execute") out.push_back(a);
    return out;
  }
  // The refusal lasts as long as this file exists. Writing it again changes the code; removing it
  // lets the start succeed and the process end.
  void refuse_starts(int code) { spit(world.platform_dir() + "/shell_execute_code", std::to_string(code)); }

  InstallHooks hooks;
  int stops = 0, starts = 0, cleanups = 0;
};

// Zero stops shows that a missing update is noticed before the scanner is touched, unlike a
// download still running, which is noticed after the stop.
TEST_F(InstallTest, NoUpdateKnownFailsAtOnceAndLeavesTheScanner) {
  auto u = make_updater(fast_config());
  auto r = install_update(*u, *core, hooks);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Обновлений нет");
  EXPECT_EQ(stops, 0);
  EXPECT_EQ(starts, 0);
}

struct BackgroundCase {
  std::string name;
  bool background;
};

void PrintTo(const BackgroundCase& c, std::ostream* os) { *os << c.name; }

// TEST_P needs both a fixture and a parameter; InstallTest already derives from the GoogleTest
// base, so only the parameter interface is added.
class InstallStillDownloading : public InstallTest, public ::testing::WithParamInterface<BackgroundCase> {};

// The scanner is already stopped when the state is refused, so the failure path has to bring it
// back, but only if the setting asks for it: background on gives one stop and one start, off gives
// one stop and no start.
TEST_P(InstallStillDownloading, StopsTheScannerAndStartsItOnlyInTheBackground) {
  set_background(GetParam().background);
  {
    // The state is written directly, so no real download has to be held half-way. The block ends
    // the lock before install_update runs, leaving the mutex free for it.
    std::lock_guard lock(core->update.mutex);
    core->update.value = UpdateInfo{"2.2.0", "", false, false, "downloading", ""};
  }
  auto u = make_updater(fast_config());
  auto r = install_update(*u, *core, hooks);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Обновление ещё скачивается");
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(starts, GetParam().background ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Install, InstallStillDownloading,
                         ::testing::Values(BackgroundCase{"BackgroundOn", true}, BackgroundCase{"BackgroundOff", false}),
                         morvane::testing::CaseName());

// Nothing lowers the count of 2, so the wait runs out. The downloaded version must still be there
// afterwards, so that the user can try again without a new download.
TEST_F(InstallTest, AQueueThatNeverEmptiesCancelsAndKeepsTheDownload) {
  auto u = downloaded();
  core->queue_len.store(2);
  auto r = install_update(*u, *core, hooks);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kQueueText);
  EXPECT_EQ(u->downloaded_version(), "2.2.0");
  EXPECT_TRUE(starts_logged().empty());
}

TEST_F(InstallTest, AQueueThatEmptiesInTimeLetsTheInstallationGoOn) {
  // The window is far above what the job below takes: the job ends once
  // the installation has begun (stopped the scanner), whenever that is.
  auto c = fast_config();
  c.install_queue_wait = wait_limit(std::chrono::seconds(60));
  auto u = downloaded("setup.exe", c);
  core->queue_len.store(1);
  std::promise<void> begun;
  // A promise can be set only once, so this relies on the installation stopping the scanner
  // exactly once. The worker waits for that moment, and without it the join below would not
  // return.
  hooks.stop_scanner = [&] {
    ++stops;
    begun.set_value();
  };
  std::thread worker([&] {
    begun.get_future().wait();
    core->queue_len.store(0);
  });
  auto r = install_update(*u, *core, hooks);
  worker.join();
  ASSERT_FALSE(r);
  // Success here still means an error: the fixture refuses the start with code 2. The install
  // prefix instead of kQueueText, together with one logged start, proves that the queue wait was
  // passed.
  EXPECT_TRUE(r.error().starts_with(kInstallPrefix)) << r.error();
  EXPECT_EQ(starts_logged().size(), 1u);
}

// Covers the second look at the queue. The count is 0 at the first look and 1 once the file has
// been read, so the installation has to wait again, run out of time and give up before the
// clean-up and the start.
TEST_F(InstallTest, AJobAcceptedWhileTheFileIsReadIsWaitedForBeforeTheStart) {
  auto u = downloaded();
  // The download becomes a pipe, so the job is accepted exactly while the
  // installation reads the file: after its first look at the queue.
  const std::string path = *u->downloaded_path();
  // Read before the removal, since the pipe that takes over the path has no content of its own;
  // mkfifo in turn fails on a path that still exists.
  const std::string bytes = slurp(path);
  fs::remove(path);
  ASSERT_TRUE(platform::run_process("/usr/bin/mkfifo", {path}, ""));
  std::thread writer([&] {
    // Opening a pipe for writing blocks until a reader opens it, so the next line runs only once
    // the installation has the file open. The count is raised before the bytes are sent, and the
    // reader sees no end of file until this stream closes, so the job is in place before the
    // reading can finish.
    std::ofstream out(path, std::ios::binary);
    core->queue_len.store(1);
    out << bytes;
  });
  auto r = install_update(*u, *core, hooks);
  // Joined before the first ASSERT: a failed one leaves the function, and destroying a thread not
  // yet joined would terminate the whole test program.
  writer.join();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kQueueText);
  EXPECT_EQ(cleanups, 0);
  EXPECT_TRUE(starts_logged().empty());
  EXPECT_EQ(u->downloaded_version(), "2.2.0");
}

TEST_F(InstallTest, AFileDeletedByHandFailsAndTheRecordComesBack) {
  auto u = downloaded();
  fs::remove(*u->downloaded_path());
  auto r = install_update(*u, *core, hooks);
  ASSERT_FALSE(r);
  const std::string prefix = "Не удалось открыть скачанное обновление: ";
  ASSERT_TRUE(r.error().starts_with(prefix)) << r.error();
  // The system's wording and number are left open; only the form is fixed, as in "No such file or
  // directory (os error 2)".
  EXPECT_THAT(r.error().substr(prefix.size()), ::testing::MatchesRegex("[A-Za-z][^(]* \\(os error [0-9]+\\)"));
  EXPECT_EQ(u->downloaded_version(), "2.2.0");
}

// The replacement is itself an installer of a known kind, so it is refused only because its bytes
// are not those the release's signature was made for.
TEST_F(InstallTest, AFileReplacedByHandFailsTheSignatureTest) {
  auto u = downloaded();
  spit(*u->downloaded_path(), vendor.fixtures().bytes("package.msi"));
  auto r = install_update(*u, *core, hooks);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), std::string(kInstallPrefix) + "The signature verification failed");
  EXPECT_EQ(u->downloaded_version(), "2.2.0");
  EXPECT_EQ(starts, 1);  // background is on by default
}

// The download fits into 5000 bytes and the replacement has 6000. Those bytes would fail the
// signature too, so getting the size text shows that the size is tested first. The 250 МБ is fixed
// wording and does not follow size_limit.
TEST_F(InstallTest, AFileGrownAboveTheLimitIsRefusedUnread) {
  auto c = fast_config();
  c.size_limit = 5000;
  auto u = downloaded("setup.exe", c);
  spit(*u->downloaded_path(), std::string(6000, 'x'));
  auto r = install_update(*u, *core, hooks);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Файл обновления превышает допустимые 250 МБ");
  EXPECT_EQ(u->downloaded_version(), "2.2.0");
}

// This file is offered as the release itself, so it passes the signature test and the refusal
// comes from the later look at its kind.
TEST_F(InstallTest, BytesOfNoKnownKindAreNotStarted) {
  auto u = downloaded("unknown.bin");
  auto r = install_update(*u, *core, hooks);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), std::string(kInstallPrefix) + "invalid updater binary format");
  EXPECT_TRUE(starts_logged().empty());
}

struct RefusalCase {
  std::string name;
  int code;
  std::string text;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class InstallStartRefused : public InstallTest, public ::testing::WithParamInterface<RefusalCase> {};

// By the time the system refuses, the clean-up has already run once. The program lives on all the
// same, so the scanner has to be started again, the download kept and the updater left able to
// check.
TEST_P(InstallStartRefused, AnswersTheSystemsTextAndLeavesAWorkingProgram) {
  auto u = downloaded();
  refuse_starts(GetParam().code);
  auto r = install_update(*u, *core, hooks);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), std::string(kInstallPrefix) + GetParam().text);
  EXPECT_EQ(cleanups, 1);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(u->downloaded_version(), "2.2.0");
  // The program still works: a check answers as before.
  EXPECT_TRUE(check_update(*u, core));
}

// Code 2 has a system message, which is shown with its number; code 9 has none here, so the text
// falls back to naming the call and the code.
INSTANTIATE_TEST_SUITE_P(
    Install, InstallStartRefused,
    ::testing::Values(RefusalCase{"FileNotFound", 2, "The system cannot find the file specified. (os error 2)"},
                      RefusalCase{"NoSystemText", 9, "ShellExecuteW failed with code 9"}),
    morvane::testing::CaseName());

// The fixture's refusal is still in force, so the call returns and the file written for the start
// can be read back and compared with the signed one.
TEST_F(InstallTest, TheSetupProgramStartedIsTheVerifiedFileInAFolderOfItsOwn) {
  auto u = downloaded();
  hooks.current_args = {"--autostart"};
  ASSERT_FALSE(install_update(*u, *core, hooks));
  auto logged = starts_logged();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0]["verb"], "open");
  EXPECT_EQ(logged[0]["show"], "SW_SHOW");
  EXPECT_EQ(logged[0]["parameters"], "/S /UPDATE /R /ARGS --autostart");
  std::string program = logged[0]["program"];
  EXPECT_TRUE(program.ends_with(".exe"));
  EXPECT_EQ(slurp(program), vendor.fixtures().bytes("setup.exe"));
  // No permission bit for group or others may remain: another account must not be able to exchange
  // the program between its verification and its start.
  auto mode = fs::status(fs::path(program).parent_path()).permissions();
  EXPECT_EQ(mode & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

// The bytes must equal setup.exe, and no ".." may reach the path, so an entry name in the archive
// cannot steer where the file is written. Without arguments the parameters end at /ARGS, with no
// trailing blank.
TEST_F(InstallTest, TheSetupProgramInAnArchiveIsTakenOutUnderANameOfOurOwn) {
  auto u = downloaded("bundle.zip");
  ASSERT_FALSE(install_update(*u, *core, hooks));
  auto logged = starts_logged();
  ASSERT_EQ(logged.size(), 1u);
  std::string program = logged[0]["program"];
  EXPECT_EQ(slurp(program), vendor.fixtures().bytes("setup.exe"));
  EXPECT_EQ(program.find(".."), std::string::npos);
  EXPECT_EQ(logged[0]["parameters"], "/S /UPDATE /R /ARGS");
}

struct PackageCase {
  std::string name;
  std::optional<std::string> systemroot;  // none: unset
  std::string folder;                     // expected folder of msiexec.exe; "windir" = the test world's
};

void PrintTo(const PackageCase& c, std::ostream* os) { *os << c.name; }

class InstallPackage : public InstallTest, public ::testing::WithParamInterface<PackageCase> {};

TEST_P(InstallPackage, RunsMsiexecFromTheSystemFolder) {
  auto u = downloaded("package.msi");
  // Set after the download and before the installation, which is the step that reads it. "D:\Win"
  // gives "D:\Win\System32\msiexec.exe"; unset, the path starts from the test world's Windows
  // folder. The program is a full path in both cases, not a bare name left to a search.
  if (GetParam().systemroot) platform::env_set("SYSTEMROOT", *GetParam().systemroot);
  else platform::env_unset("SYSTEMROOT");
  ASSERT_FALSE(install_update(*u, *core, hooks));
  auto logged = starts_logged();
  ASSERT_EQ(logged.size(), 1u);
  std::string folder = GetParam().folder == "windir" ? world.windir() : GetParam().folder;
  EXPECT_EQ(logged[0]["program"], folder + "\\System32\\msiexec.exe");
  std::string params = logged[0]["parameters"];
  EXPECT_TRUE(params.starts_with("/i \"")) << params;
  EXPECT_TRUE(params.ends_with(".msi\" /quiet /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"")) << params;
}

INSTANTIATE_TEST_SUITE_P(Install, InstallPackage,
                         ::testing::Values(PackageCase{"SystemrootSet", "D:\\Win", "D:\\Win"},
                                           PackageCase{"SystemrootUnset", std::nullopt, "windir"}),
                         morvane::testing::CaseName());

TEST_F(InstallTest, ASuccessfulStartEndsTheProcessWithCodeZero) {
  // Makes the child run the test binary anew up to the statement below instead of carrying on from
  // a fork, which is unreliable once other threads exist. It has to be set before EXPECT_EXIT.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto u = downloaded();
  // The exit happens in a child process, where a raised counter would be lost to the parent; text
  // on stderr is what EXPECT_EXIT can match.
  hooks.cleanup_before_exit = [] { std::fputs("clean-up ran\n", stderr); };
  fs::remove(world.platform_dir() + "/shell_execute_code");
  EXPECT_EXIT((void)install_update(*u, *core, hooks), ::testing::ExitedWithCode(0), "clean-up ran");
}

struct ArgsCase {
  std::string name;
  std::vector<std::string> args;
  std::string setup, package;
};

void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }

class InstallerArguments : public ::testing::TestWithParam<ArgsCase> {};

// Only strings are built, so the plain fixture is enough and the .msi path need not exist.
TEST_P(InstallerArguments, AreQuotedForEachInstallerKind) {
  EXPECT_EQ(setup_program_parameters(GetParam().args), GetParam().setup);
  EXPECT_EQ(package_parameters("C:\\T\\u.msi", GetParam().args), GetParam().package);
}

// Stops after the equals sign: each row adds the whole quoted value, which is a bare pair of
// quotes when there are no arguments.
const std::string kPkg = "/i \"C:\\T\\u.msi\" /quiet /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=";

// For the setup program, blanks, a leading slash or emptiness bring quotes; an inner quote gets a
// backslash, and a backslash before the closing quote is doubled so that it does not escape it.
// The package value sits in outer quotes, so quotes inside are doubled: a b becomes ""a b"", and
// the quotes around hi become four each, doubled once for the argument and once for the value. In
// -k=v w only the part after the equals sign is quoted there, and a final backslash stays single.
INSTANTIATE_TEST_SUITE_P(
    Install, InstallerArguments,
    ::testing::Values(
        ArgsCase{"None", {}, "/S /UPDATE /R /ARGS", kPkg + "\"\""},
        ArgsCase{"Autostart", {"--autostart"}, "/S /UPDATE /R /ARGS --autostart", kPkg + "\"--autostart\""},
        ArgsCase{"BlanksAndValues",
                 {"--autostart", "a b", "-k=v w"},
                 "/S /UPDATE /R /ARGS --autostart \"a b\" \"-k=v w\"",
                 kPkg + "\"--autostart \"\"a b\"\" -k=\"\"v w\"\"\""},
        ArgsCase{"TrailingBackslash", {"C:\\a b\\"}, "/S /UPDATE /R /ARGS \"C:\\a b\\\\\"",
                 kPkg + "\"\"\"C:\\a b\\\"\"\""},
        ArgsCase{"QuoteAndSlash", {"say \"hi\"", "/x"}, "/S /UPDATE /R /ARGS \"say \\\"hi\\\"\" \"/x\"",
                 kPkg + "\"\"\"say \"\"\"\"hi\"\"\"\"\"\" /x\""},
        ArgsCase{"Empty", {""}, "/S /UPDATE /R /ARGS \"\"", kPkg + "\"\"\"\"\"\""}),
    morvane::testing::CaseName());

}  // namespace
}  // namespace morvane::testing

namespace morvane::testing {
namespace {

TEST(ReadInstaller, TellsTheKindsApartAndBoundsAnInstallerInAnArchive) {
  auto fx = update_fixtures();
  auto setup = read_installer(fx.bytes("setup.exe"), 1'000'000);
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup->kind, InstallerKind::setup_program);
  auto package = read_installer(fx.bytes("package.msi"), 1'000'000);
  ASSERT_TRUE(package);
  EXPECT_EQ(package->kind, InstallerKind::package);
  auto zipped = read_installer(fx.bytes("bundle.zip"), 1'000'000);
  ASSERT_TRUE(zipped);
  EXPECT_EQ(zipped->bytes, fx.bytes("setup.exe"));
  // The same archive that passed above fails at 100 bytes: the limit also holds for the installer
  // taken out of it, not just for the download.
  auto too_big = read_installer(fx.bytes("bundle.zip"), 100);
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error(), "the installer in the update archive is larger than the size limit");
  // The leading bytes mark a zip, so the damage is reported as an unreadable archive, not as an
  // unknown kind. The blank after \x04 matters: a hex escape takes in every hex digit that
  // follows, and the b of "broken" is one. rfind with position 0 tests the start of the text.
  EXPECT_EQ(read_installer("PK\x03\x04 broken", 1000).error().rfind("cannot read the update archive: ", 0), 0u);
  EXPECT_EQ(read_installer(fx.bytes("unknown.bin"), 1000).error(), "invalid updater binary format");
}

}  // namespace
}  // namespace morvane::testing

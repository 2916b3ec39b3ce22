// The background download from the local vendor service: the address test,
// the status and size rules, progress, the signature test, the saved file,
// and the outcome in the slots, Core.update and the one "update" event.
#include <filesystem>

#include "platform/env.h"
#include "platform/harness.h"
#include "support/case_name.h"
#include "updates_fixture.h"

namespace morvane::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDownloadPrefix = "Загрузка или проверка подписи не удалась: ";

class DownloadTest : public UpdatesTest {
 protected:
  DownloadTest() { platform::env_unset("MORVANE_UPDATE_URL"); }

  // Checks (which starts the download) and waits for the download's event.
  nlohmann::json download(Updater& u, bool paced = false) {
    auto r = check_update(u, core);
    EXPECT_TRUE(r) << r.error();
    EXPECT_TRUE(download_ends(u, paced));
    auto list = payloads("update");
    return list.empty() ? nlohmann::json() : list.back();
  }
  std::string error_of(Updater& u) { return download(u).value("error", ""); }
  std::string saved(const std::string& version) {
    return slurp(world.data_dir() + "/update-" + version + ".bin");
  }
};

TEST_F(DownloadTest, AVerifiedFileIsSavedAndReportedReady) {
  offer();
  auto u = make_updater();
  auto event = download(*u);
  EXPECT_EQ(event.dump(), R"({"mandatory":false,"notes":"Исправления","phase":"ready","ready":true,"version":"2.2.0"})");
  EXPECT_EQ(saved("2.2.0"), vendor.fixtures().bytes("setup.exe"));
  EXPECT_FALSE(fs::exists(world.data_dir() + "/update-2.2.0.tmp"));
  EXPECT_EQ(u->downloaded_version(), "2.2.0");
  EXPECT_EQ(u->downloaded_path(), world.data_dir() + "/update-2.2.0.bin");
  EXPECT_FALSE(u->offered_version());
  // Exactly one "update" from the task after the check's own.
  EXPECT_EQ(payloads("update").size(), 2u);
}

TEST_F(DownloadTest, TheStoredStateLearnsTheOutcomeOfItsVersion) {
  offer();
  auto u = make_updater();
  download(*u);
  auto stored = stored_update();
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->ready);
  EXPECT_EQ(stored->phase, "ready");

  // A failure reaches it too, with its text.
  vendor::ReleaseOffer release;
  release.version = "2.3.0";
  release.signature_file = "package.msi.minisig";
  offer(release);
  auto event = download(*u);
  stored = stored_update();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->phase, "error");
  EXPECT_EQ(stored->error, event["error"].get<std::string>());
}

TEST_F(DownloadTest, ProgressComesOncePerChunkUpToTheFileSize) {
  vendor::ReleaseOffer release;
  offer(release);
  vendor::FileAnswer a;
  a.bytes = vendor.fixtures().bytes("setup.exe");
  a.chunk = 1500;
  a.paced = true;
  vendor.serve_file("setup.exe", a);
  auto u = make_updater();
  download(*u, true);
  auto progress = payloads("update-progress");
  ASSERT_EQ(progress.size(), 3u);
  std::uint64_t last = 0;
  for (const auto& p : progress) {
    EXPECT_EQ(p.at("total").get<std::uint64_t>(), a.bytes.size());
    EXPECT_GT(p.at("done").get<std::uint64_t>(), last);
    last = p.at("done").get<std::uint64_t>();
  }
  EXPECT_EQ(last, a.bytes.size());
}

struct AddressCase {
  std::string name;
  std::string url;  // PORT is replaced by the vendor's port
  bool accepted;
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class DownloadAddress : public DownloadTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(DownloadAddress, OnlyTheVendorHostOverHttpsIsFetched) {
  std::string url = GetParam().url;
  for (auto at = url.find("PORT"); at != std::string::npos; at = url.find("PORT"))
    url.replace(at, 4, std::to_string(vendor.port()));
  vendor::ReleaseOffer release;
  release.url = url;
  offer(release);
  auto u = make_updater();
  auto event = download(*u);
  if (GetParam().accepted) {
    EXPECT_EQ(event["phase"], "ready") << event.dump();
  } else {
    EXPECT_EQ(event["error"], std::string(kDownloadPrefix) + "Сервер предложил недопустимый адрес обновления");
    EXPECT_TRUE(vendor.requests_to("/files/").empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Download, DownloadAddress,
    ::testing::Values(AddressCase{"VendorHost", "https://localhost:PORT/files/setup.exe", true},
                      AddressCase{"UpperCaseHost", "https://LOCALHOST:PORT/files/setup.exe", true},
                      AddressCase{"Http", "http://localhost:PORT/files/setup.exe", false},
                      AddressCase{"Subdomain", "https://cdn.localhost:PORT/files/setup.exe", false},
                      AddressCase{"TrailingDot", "https://localhost.:PORT/files/setup.exe", false},
                      AddressCase{"OtherHost", "https://127.0.0.1:PORT/files/setup.exe", false},
                      AddressCase{"VendorAsUserOfOtherHost", "https://localhost:PORT@127.0.0.1:PORT/files/setup.exe",
                                  false},
                      AddressCase{"UserOnVendorHost", "https://user@localhost:PORT/files/setup.exe", false},
                      AddressCase{"PasswordOnVendorHost", "https://u:p@localhost:PORT/files/setup.exe", false}),
    morvane::testing::CaseName());

TEST_F(DownloadTest, AnUpdateUrlPointingElsewhereGetsNoFileFromThere) {
  // The endpoint is replaced, but the download host stays the build's.
  platform::env_set("MORVANE_UPDATE_URL", vendor.endpoint());
  offer();
  auto c = config();
  c.endpoint = "https://127.0.0.1:1/api/morvane/update";
  c.update_host = "mrvn.test";
  auto u = make_updater(c);
  EXPECT_EQ(error_of(*u), std::string(kDownloadPrefix) + "Сервер предложил недопустимый адрес обновления");
}

struct DownloadStatusCase {
  std::string name;
  int status;
  std::string text;
};

void PrintTo(const DownloadStatusCase& c, std::ostream* os) { *os << c.name; }

class DownloadStatus : public DownloadTest, public ::testing::WithParamInterface<DownloadStatusCase> {};

TEST_P(DownloadStatus, AnErrorStatusNamesItsReason) {
  offer();
  vendor::FileAnswer a;
  a.status = GetParam().status;
  a.location = "https://localhost:1/elsewhere";
  vendor.serve_file("setup.exe", a);
  auto u = make_updater();
  EXPECT_EQ(error_of(*u), std::string(kDownloadPrefix) + "Сервер вернул ошибку " + GetParam().text);
  EXPECT_EQ(vendor.requests_to("/files/").size(), 1u);
  EXPECT_TRUE(payloads("update-progress").empty());
}

INSTANTIATE_TEST_SUITE_P(Download, DownloadStatus,
                         ::testing::Values(DownloadStatusCase{"NotFound", 404, "404 Not Found"},
                                           DownloadStatusCase{"Redirect", 302, "302 Found"},
                                           DownloadStatusCase{"Unknown", 599, "599 <unknown status code>"}),
                         morvane::testing::CaseName());

TEST_F(DownloadTest, ADeclaredLengthAboveTheLimitIsRefusedBeforeTheBody) {
  offer();
  vendor::FileAnswer a;
  a.declared_only = 262'144'001;
  vendor.serve_file("setup.exe", a);
  auto u = make_updater();
  EXPECT_EQ(error_of(*u), std::string(kDownloadPrefix) + "Файл обновления превышает допустимые 250 МБ");
  EXPECT_TRUE(payloads("update-progress").empty());
}

TEST_F(DownloadTest, ADeclaredLengthOfExactlyTheLimitPasses) {
  offer();
  auto c = config();
  c.size_limit = vendor.fixtures().bytes("setup.exe").size();
  auto u = make_updater(c);
  EXPECT_EQ(download(*u)["phase"], "ready");
}

TEST_F(DownloadTest, AnUndeclaredBodyFailsOnTheChunkThatCrossesTheLimit) {
  offer();
  vendor::FileAnswer a;
  a.bytes = vendor.fixtures().bytes("setup.exe");
  a.content_length = false;
  a.chunk = 1000;
  a.paced = true;
  vendor.serve_file("setup.exe", a);
  auto c = config();
  c.size_limit = a.bytes.size() - 1;
  auto u = make_updater(c);
  EXPECT_EQ(download(*u, true).value("error", ""), std::string(kDownloadPrefix) + "Файл обновления превышает допустимые 250 МБ");
  auto progress = payloads("update-progress");
  ASSERT_FALSE(progress.empty());
  for (const auto& p : progress) {
    EXPECT_EQ(p["total"], 0);
    EXPECT_LE(p["done"].get<std::uint64_t>(), c.size_limit);
  }
}

TEST_F(DownloadTest, ALengthDeclaredWithoutABodyIsTheClientsError) {
  offer();
  vendor::FileAnswer a;
  a.declared_only = 5000;
  vendor.serve_file("setup.exe", a);
  auto u = make_updater();
  EXPECT_EQ(error_of(*u), std::string(kDownloadPrefix) + "Ответ сервера localhost оборвался");
}

// The vendor declares the whole file and the connection ends after a part:
// the transfer failed, whatever the part's signature would say.
TEST_F(DownloadTest, ABodyCutShortOfItsDeclaredLengthIsATransferFailure) {
  offer();
  vendor::FileAnswer a;
  a.bytes = vendor.fixtures().bytes("setup.exe");
  a.chunk = 1000;
  a.cut_after = 1000;
  vendor.serve_file("setup.exe", a);
  auto u = make_updater();
  auto event = download(*u);
  EXPECT_EQ(event.value("error", ""), std::string(kDownloadPrefix) + "Ответ сервера localhost оборвался");
  EXPECT_EQ(event["phase"], "error");
  EXPECT_FALSE(fs::exists(world.data_dir() + "/update-2.2.0.bin"));
  EXPECT_FALSE(u->downloaded_version());
  EXPECT_EQ(u->offered_version(), std::optional<std::string>("2.2.0")) << "the next check cannot try again";
}

TEST_F(DownloadTest, AnEndlessBodyEndsAtTheTimeOut) {
  offer();
  vendor::FileAnswer a;
  a.endless = true;
  a.chunk = 100;
  a.chunk_delay = std::chrono::milliseconds(20);
  vendor.serve_file("setup.exe", a);
  auto c = config();
  c.download_timeout = std::chrono::milliseconds(500);
  auto u = make_updater(c);
  // Our prefix, then the HTTP client's words for its time-out.
  EXPECT_EQ(error_of(*u), std::string(kDownloadPrefix) + "Сервер localhost не передал ответ за отведённое время");
}

struct SignatureCase {
  std::string name, file, signature, version, text;
};

void PrintTo(const SignatureCase& c, std::ostream* os) { *os << c.name; }

class DownloadSignature : public DownloadTest, public ::testing::WithParamInterface<SignatureCase> {};

TEST_P(DownloadSignature, ARefusedSignatureKeepsTheFileOut) {
  vendor::ReleaseOffer release;
  release.file = GetParam().file;
  release.signature_file = GetParam().signature;
  release.version = GetParam().version;
  offer(release);
  auto u = make_updater();
  EXPECT_EQ(error_of(*u), std::string(kDownloadPrefix) + "Подпись обновления не совпала: " + GetParam().text);
  EXPECT_FALSE(fs::exists(world.data_dir() + "/update-" + release.version + ".bin"));
  EXPECT_FALSE(u->downloaded_version());
  EXPECT_EQ(u->offered_version(), release.version);  // back for the next check
}

INSTANTIATE_TEST_SUITE_P(
    Download, DownloadSignature,
    ::testing::Values(
        SignatureCase{"AnotherKey", "setup.exe", "setup.exe.other.minisig", "2.2.0",
                      "The signature was created with a different key than the one provided"},
        SignatureCase{"AnotherFile", "setup.exe", "package.msi.minisig", "2.2.0", "The signature verification failed"},
        SignatureCase{"AnotherVersion", "setup.exe", "setup.exe.v221.minisig", "2.2.0",
                      "the signed version 2.2.1 does not match the update's version 2.2.0"}),
    morvane::testing::CaseName());

TEST_F(DownloadTest, AnOlderFileOfTheSameVersionIsReplacedOthersStay) {
  spit(world.data_dir() + "/update-2.2.0.bin", "old bytes");
  spit(world.data_dir() + "/update-2.1.9.bin", "other version");
  offer();
  auto u = make_updater();
  EXPECT_EQ(download(*u)["phase"], "ready");
  EXPECT_EQ(saved("2.2.0"), vendor.fixtures().bytes("setup.exe"));
  EXPECT_EQ(saved("2.1.9"), "other version");
}

TEST_F(DownloadTest, AFolderThatCannotBeWrittenFailsWithoutTheDownloadPrefix) {
  spit(world.appdata() + "/tarvik_tools", "a file where the folder should be");
  offer();
  auto u = make_updater();
  std::string error = error_of(*u);
  EXPECT_TRUE(error.starts_with("Не удалось сохранить обновление: ")) << error;
  EXPECT_TRUE(error.ends_with(")")) << error;
  EXPECT_EQ(u->offered_version(), "2.2.0");
}

TEST_F(DownloadTest, AfterAFailureTheNextCheckDownloadsAgain) {
  offer();
  vendor::FileAnswer a;
  a.status = 500;
  vendor.serve_file("setup.exe", a);
  auto u = make_updater();
  EXPECT_EQ(download(*u)["phase"], "error");
  vendor.serve_fixture("setup.exe");
  events = EventLog{};
  events.attach(*app);
  EXPECT_EQ(download(*u)["phase"], "ready");
}

TEST_F(DownloadTest, ATaskThatFindsTheSlotEmptyEndsSilently) {
  auto u = make_updater();
  u->download_update(core, UpdateInfo{"2.2.0", "", false, false, "downloading", ""});
  EXPECT_FALSE(u->download_running());
  EXPECT_TRUE(events.all().empty());
  EXPECT_TRUE(vendor.requests().empty());
}

}  // namespace
}  // namespace morvane::testing

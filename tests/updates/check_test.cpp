// One check against the local vendor service: the request it sends, how each
// answer is read, and what it does to Core.update and the slots.
#include "platform/env.h"
#include "platform/harness.h"
#include "support/case_name.h"
#include "updates/update_endpoint.h"
#include "updates_fixture.h"

namespace morvane::testing {
namespace {

constexpr const char* kPrefix = "Не удалось проверить обновление: ";

class CheckTest : public UpdatesTest {
 protected:
  CheckTest() { platform::env_unset("MORVANE_UPDATE_URL"); }
};

TEST_F(CheckTest, SendsTheQueryAndFourHeaders) {
  auto u = make_updater();
  ASSERT_TRUE(u->check_for_update(core));
  auto reqs = vendor.requests_to("/api/morvane/update");
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].query, "current=2.1.2&target=windows&arch=x86_64");
  EXPECT_EQ(reqs[0].headers["x-app-name"], "morvane");
  EXPECT_EQ(reqs[0].headers["x-app-version"], "2.1.2");
  EXPECT_EQ(reqs[0].headers["accept"], "application/json");
  EXPECT_TRUE(reqs[0].headers["user-agent"].starts_with("morvane-updater/"));
  EXPECT_EQ(reqs[0].headers.count("accept-encoding"), 0u);
}

TEST_F(CheckTest, NoUpdateStoresNullSendsNullAndEmptiesBothSlots) {
  offer();
  auto u = make_updater();
  ASSERT_TRUE(u->check_for_update(core));
  ASSERT_TRUE(download_ends(*u));
  ASSERT_TRUE(u->downloaded_version());
  vendor.set_check(vendor::check_answer(204));
  auto r = check_update(*u, core);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "null");
  EXPECT_FALSE(stored_update());
  EXPECT_TRUE(payloads("update").back().is_null());
  EXPECT_FALSE(u->downloaded_version());
  EXPECT_FALSE(u->offered_version());
}

TEST_F(CheckTest, ANewerVersionAnswersDownloadingAndStartsOneDownload) {
  offer();
  auto u = make_updater();
  auto r = check_update(*u, core);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, R"({"version":"2.2.0","notes":"Исправления","mandatory":false,"ready":false,"phase":"downloading"})");
  ASSERT_TRUE(download_ends(*u));
  EXPECT_EQ(vendor.requests_to("/files/").size(), 1u);
  // Already downloaded: "ready", and nothing is fetched again.
  auto again = u->check_for_update(core);
  ASSERT_TRUE(again && *again);
  EXPECT_TRUE((*again)->ready);
  EXPECT_EQ((*again)->phase, "ready");
  EXPECT_EQ(vendor.requests_to("/files/").size(), 1u);
}

TEST_F(CheckTest, AVersionFoundDuringADownloadWaitsInTheOfferedSlot) {
  vendor::ReleaseOffer release;
  offer(release);
  // The first download is held at the vendor until the second check is done.
  vendor::FileAnswer held;
  held.bytes = vendor.fixtures().bytes("setup.exe");
  held.held = true;
  vendor.serve_file("setup.exe", held);
  auto u = make_updater();
  ASSERT_TRUE(u->check_for_update(core));
  ASSERT_TRUE(eventually([&] { return !vendor.requests_to("/files/").empty(); }));
  // Only the manifest changes: the held answer stays the file's.
  release.version = "2.3.0";
  vendor.set_check(vendor::check_answer(200, vendor::manifest_json(vendor, release)));
  auto second = u->check_for_update(core);
  vendor.release_held();
  ASSERT_TRUE(second && *second);
  EXPECT_EQ((*second)->phase, "downloading");
  EXPECT_EQ(u->offered_version(), "2.3.0");
  ASSERT_TRUE(download_ends(*u));
  EXPECT_EQ(vendor.requests_to("/files/").size(), 1u);
}

struct StatusCase {
  std::string name;
  int status;
  std::string location;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class CheckStatus : public CheckTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(CheckStatus, OutsideTwoHundredFailsAndKeepsTheState) {
  {
    std::lock_guard lock(core->update.mutex);
    core->update.value = UpdateInfo{"2.2.0", "", true, false, "downloading", ""};
  }
  vendor.set_check(vendor::check_answer(GetParam().status, "{}", {}, GetParam().location));
  auto u = make_updater();
  auto r = check_update(*u, core);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), std::string(kPrefix) + "Could not fetch a valid release JSON from the remote");
  ASSERT_TRUE(stored_update());
  EXPECT_TRUE(update_required(*core));
  EXPECT_TRUE(payloads("update").empty());
  EXPECT_EQ(vendor.requests().size(), 1u);  // a redirect is not followed
}

INSTANTIATE_TEST_SUITE_P(Check, CheckStatus,
                         ::testing::Values(StatusCase{"NotFound", 404, ""}, StatusCase{"ServerError", 500, ""},
                                           StatusCase{"Redirect", 302, "/api/morvane/update?again=1"},
                                           StatusCase{"NotModified", 304, ""}),
                         morvane::testing::CaseName());

// The answer is held until the test ends, so only the deadline can end the check.
TEST_F(CheckTest, AServerSlowerThanTheDeadlineIsReportedAsSuch) {
  auto held = vendor::check_answer(204);
  held.held = true;
  vendor.set_check(held);
  auto c = config();
  c.check_deadline = std::chrono::milliseconds(300);
  auto r = make_updater(c)->check_for_update(core);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Сервер обновлений не ответил вовремя");
}

TEST_F(CheckTest, ATransportFailureCarriesThePrefix) {
  auto c = config();
  c.endpoint = "https://127.0.0.1:1/api/morvane/update";
  auto r = make_updater(c)->check_for_update(core);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), std::string(kPrefix) + "Не удалось соединиться с сервером 127.0.0.1");
}

TEST_F(CheckTest, AServerTheCaDoesNotVouchForIsRefused) {
  auto c = config();
  c.trust_anchor = "";  // the system's roots know nothing of the test CA
  auto r = make_updater(c)->check_for_update(core);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), std::string(kPrefix) + "Защищённое соединение с сервером localhost не установлено");
  EXPECT_TRUE(vendor.requests().empty());
}

TEST_F(CheckTest, AManifestAboveTheBoundFails) {
  vendor::ReleaseOffer release;
  release.notes = std::string(2000, 'n');
  offer(release);
  auto c = config();
  c.manifest_limit = 1000;
  auto r = make_updater(c)->check_for_update(core);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with(std::string(kPrefix) + "the release JSON is larger than")) << r.error();
}

TEST_F(CheckTest, AnInvalidManifestFailsWithThePrefixAndChangesNoSlot) {
  vendor.set_check(vendor::check_answer(200, R"({"version":"2.0.0","platforms":{"x":{"url":"https://a/b"}}})"));
  auto u = make_updater();
  auto r = u->check_for_update(core);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), std::string(kPrefix) + "missing field `signature`");
  EXPECT_FALSE(u->download_running());
}

// Two values of "mandatory" are two answers: the check refuses the manifest
// rather than stop printing on whichever came last.
TEST_F(CheckTest, AMemberGivenTwiceFailsTheCheckAndChangesNothing) {
  vendor::ReleaseOffer release;
  release.mandatory_json = "false,\"mandatory\":true";
  offer(release);
  auto u = make_updater();
  auto r = check_update(*u, core);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), std::string(kPrefix) + "duplicate field `mandatory`");
  EXPECT_FALSE(stored_update());
  EXPECT_FALSE(update_required(*core));
  EXPECT_TRUE(payloads("update").empty());
  EXPECT_FALSE(u->offered_version());
  EXPECT_FALSE(u->download_running());
}

struct MandatoryCase {
  std::string name, json;
  bool mandatory;
};

void PrintTo(const MandatoryCase& c, std::ostream* os) { *os << c.name; }

class CheckMandatory : public CheckTest, public ::testing::WithParamInterface<MandatoryCase> {};

TEST_P(CheckMandatory, OnlyJsonTrueCounts) {
  vendor::ReleaseOffer release;
  release.mandatory_json = GetParam().json;
  offer(release);
  auto u = make_updater();
  ASSERT_TRUE(check_update(*u, core));
  EXPECT_EQ(update_required(*core), GetParam().mandatory);
  ASSERT_TRUE(download_ends(*u));
}

INSTANTIATE_TEST_SUITE_P(Check, CheckMandatory,
                         ::testing::Values(MandatoryCase{"JsonTrue", "true", true},
                                           MandatoryCase{"JsonFalse", "false", false},
                                           MandatoryCase{"StringTrue", "\"true\"", false},
                                           MandatoryCase{"NumberOne", "1", false},
                                           MandatoryCase{"Absent", "", false}),
                         morvane::testing::CaseName());

TEST_F(CheckTest, AManifestWithoutNotesGivesAnEmptyText) {
  vendor.serve_fixture("setup.exe");
  vendor.set_check(vendor::check_answer(
      200, R"({"version":"v2.2.0","platforms":{"windows-x86_64":{"url":")" + vendor.file_url("setup.exe") +
               R"(","signature":")" + vendor.fixtures().signature("setup.exe.minisig") + R"("}}})"));
  auto u = make_updater();
  auto r = check_update(*u, core);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, R"({"version":"2.2.0","notes":"","mandatory":false,"ready":false,"phase":"downloading"})");
  ASSERT_TRUE(download_ends(*u));
}

TEST_F(CheckTest, BeforeTheShellStartsTheStateIsStoredButNothingSent) {
  auto bare = make_core(CoreInit{});
  offer();
  auto u = make_updater();
  ASSERT_TRUE(check_update(*u, bare));
  std::lock_guard lock(bare->update.mutex);
  EXPECT_TRUE(bare->update.value);
  EXPECT_TRUE(events.all().empty());
}

// Which endpoint text is used.
struct EndpointCase {
  std::string name;
  std::optional<std::string> env;  // none: unset
  std::string outcome;             // "vendor" when the built-in endpoint served, else the error
};

void PrintTo(const EndpointCase& c, std::ostream* os) { *os << c.name; }

class CheckEndpoint : public CheckTest, public ::testing::WithParamInterface<EndpointCase> {};

TEST_P(CheckEndpoint, ComesFromTheVariableOrTheBuild) {
  if (GetParam().env) platform::env_set("MORVANE_UPDATE_URL", *GetParam().env);
  auto r = make_updater()->check_for_update(core);
  if (GetParam().outcome == "vendor") {
    EXPECT_TRUE(r) << r.error();
    EXPECT_EQ(vendor.requests().size(), 1u);
  } else {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), GetParam().outcome);
    EXPECT_TRUE(vendor.requests().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Check, CheckEndpoint,
    ::testing::Values(
        EndpointCase{"Unset", std::nullopt, "vendor"}, EndpointCase{"Empty", "", "vendor"},
        EndpointCase{"NotUnicode", "https://localhost:1/\xff", "vendor"},
        EndpointCase{"Http", "http://localhost:1/api/morvane/update",
                     "The configured updater endpoint must use a secure protocol like `https`."},
        EndpointCase{"NotAUrl", "no url here", "Неверный адрес: нет схемы (например, https://)"},
        EndpointCase{"UserInUrl", "https://user@localhost:1/api",
                     "Неверный адрес: имя пользователя и пароль в адресе не поддерживаются"}),
    morvane::testing::CaseName());

TEST(UpdateEndpoint, FillsEncodedPlaceholdersFirstAndEncodesPlus) {
  EXPECT_EQ(fill_update_endpoint("https://h/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D?v={{current_version}}&b={{bundle_type}}",
                                 "2.1.2+7"),
            "https://h/windows/x86_64?v=2.1.2%2B7&b=nsis");
}

}  // namespace
}  // namespace morvane::testing

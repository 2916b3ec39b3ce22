// The words a failed request to the vendor service reaches the user in: one
// sentence for each stage, naming the server, and where the check or the
// download has words of its own, those.
#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"
#include "updates/http_failure.h"

namespace morvane {
namespace {

using platform::HttpError;
using platform::HttpStage;

// Opens nearly all of the check's expected texts but none of the download's, whose own prefix lies
// outside what this test compares.
constexpr const char* kCheck = "Не удалось проверить обновление: ";
// Handed to the check as its size limit and quoted back in the Size row as "1000 bytes", so the
// two have to change together.
constexpr std::uint64_t kManifestLimit = 1000;

struct FailureCase {
  std::string name;
  HttpError error;
  // Held whole, prefix included, because the Deadline row expects a sentence of its own without
  // kCheck.
  std::string check;     // the check's whole error
  std::string download;  // the text after the download's prefix
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FailureCase; otherwise a failing case would print as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name << " at " << c.error.host; }

class UpdateHttpFailure : public ::testing::TestWithParam<FailureCase> {};

// Both texts come from one and the same error, so a row shows where they agree and where they
// part. The limit goes to the check alone; the download's size text names 250 МБ without being
// given a number.
TEST_P(UpdateHttpFailure, ReadsAsTheCheckAndTheDownloadSayIt) {
  const FailureCase& c = GetParam();
  EXPECT_EQ(check_failure_text(c.error, kManifestLimit), c.check);
  EXPECT_EQ(download_failure_text(c.error), c.download);
}

std::string checked(const std::string& words) { return kCheck + words; }

// Seven rows use the same words on both sides. Deadline, Size and Status differ: for status 404
// the check gives a general sentence without the number, while the download says "404 Not Found".
// TimeOut and Deadline are separate stages with separate sentences, so they must not be merged.
INSTANTIATE_TEST_SUITE_P(
    Stages, UpdateHttpFailure,
    ::testing::Values(
        FailureCase{"Request", {HttpStage::request, "mrvn.test"}, checked("Не удалось подготовить запрос к mrvn.test"),
                    "Не удалось подготовить запрос к mrvn.test"},
        FailureCase{"Address", {HttpStage::address, "name.invalid"}, checked("Сервер name.invalid не найден"),
                    "Сервер name.invalid не найден"},
        FailureCase{"Connect", {HttpStage::connect, "127.0.0.1"}, checked("Не удалось соединиться с сервером 127.0.0.1"),
                    "Не удалось соединиться с сервером 127.0.0.1"},
        FailureCase{"Tls", {HttpStage::tls, "localhost"},
                    checked("Защищённое соединение с сервером localhost не установлено"),
                    "Защищённое соединение с сервером localhost не установлено"},
        FailureCase{"Response", {HttpStage::response, "localhost"}, checked("Ответ сервера localhost оборвался"),
                    "Ответ сервера localhost оборвался"},
        FailureCase{"TimeOut", {HttpStage::timeout, "localhost"},
                    checked("Сервер localhost не передал ответ за отведённое время"),
                    "Сервер localhost не передал ответ за отведённое время"},
        FailureCase{"Deadline", {HttpStage::deadline, "localhost"}, "Сервер обновлений не ответил вовремя",
                    "Сервер localhost не ответил вовремя"},
        FailureCase{"Size", {HttpStage::size, "localhost"}, checked("the release JSON is larger than 1000 bytes"),
                    "Файл обновления превышает допустимые 250 МБ"},
        FailureCase{"Status", {HttpStage::status, "localhost", 404},
                    checked("Could not fetch a valid release JSON from the remote"),
                    "Сервер вернул ошибку 404 Not Found"},
        FailureCase{"Stopped", {HttpStage::stopped, "localhost"}, checked("Запрос к серверу localhost прерван"),
                    "Запрос к серверу localhost прерван"}),
    testing::CaseName());

}  // namespace
}  // namespace morvane

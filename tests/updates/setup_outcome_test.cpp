// The word a quiet setup program leaves when it could not install: what the
// user reads of each reason, and a note taken once.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/case_name.h"
#include "support/test_world.h"
#include "updates/setup_outcome.h"

namespace morvane::testing {
namespace {

// Pins the Russian text a user reads after a quiet setup failed, and the handling of the note file
// that reports it. The table feeds the JSON text of a note straight to setup_failure_notice, and
// the last test goes through a real file with take_setup_failure_notice. This sentence is part of
// all the expected notices; its leading space joins it to the sentence before.
constexpr const char* kStillOld = " «Морвейн» работает в прежней версии; обновление будет предложено снова.";

struct NoteCase {
  std::string name, note, notice;
};

void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.name; }

class SetupFailureNotice : public ::testing::TestWithParam<NoteCase> {};

TEST_P(SetupFailureNotice, SaysWhatHappenedAndWhatToDo) {
  EXPECT_EQ(setup_failure_notice(GetParam().note), GetParam().notice);
}

// A known reason adds both an explanation and closing advice, and an unknown one such as "later"
// leaves out both but keeps the version. A version that does not parse drops the words "до версии"
// while the reason still counts. A note cut off in the middle of its JSON still yields the general
// notice, not an empty text.
INSTANTIATE_TEST_SUITE_P(
    Notes, SetupFailureNotice,
    ::testing::Values(
        NoteCase{"ProgramFileHeld", R"({"version":"2.1.3","reason":"held"})",
                 std::string("Обновление до версии 2.1.3 не установлено: файл программы был занят (его мог проверять "
                             "антивирус или держать открытым другая программа).") +
                     kStillOld +
                     " Если так будет и дальше, закройте программу, которая держит файл, и установите обновление "
                     "снова."},
        NoteCase{"FileNotWritten", R"({"version":"2.1.3","reason":"write"})",
                 std::string("Обновление до версии 2.1.3 не установлено: не удалось записать файлы программы в её "
                             "папку.") +
                     kStillOld +
                     " Если так будет и дальше, проверьте, что папка программы доступна для записи и на диске есть "
                     "место."},
        NoteCase{"UnknownReason", R"({"version":"2.1.3","reason":"later"})",
                 std::string("Обновление до версии 2.1.3 не установлено.") + kStillOld},
        // What the note carries is shown only when it reads as a version.
        NoteCase{"StrangeVersion", R"({"version":"<b>x</b>","reason":"write"})",
                 std::string("Обновление не установлено: не удалось записать файлы программы в её папку.") + kStillOld +
                     " Если так будет и дальше, проверьте, что папка программы доступна для записи и на диске есть "
                     "место."},
        NoteCase{"Damaged", "{\"version\":", std::string("Обновление не установлено.") + kStillOld}),
    morvane::testing::CaseName());

TEST(SetupFailureNote, IsTakenOnce) {
  TestWorld world;
  // The note lies directly in the data directory, which has to exist before the file is written.
  std::filesystem::create_directories(world.data_dir());
  const std::string note = world.data_dir() + "/" + kSetupFailedFile;
  spit(note, R"({"version":"2.1.3","reason":"write"})");
  // The expected text comes from setup_failure_notice, so the wording itself is pinned in the
  // table alone.
  EXPECT_EQ(take_setup_failure_notice(world.data_dir()),
            setup_failure_notice(R"({"version":"2.1.3","reason":"write"})"));
  EXPECT_FALSE(std::filesystem::exists(note));
  // The first call removed the file, and a missing note gives an empty text, unlike a damaged one.
  EXPECT_EQ(take_setup_failure_notice(world.data_dir()), "");
}

}  // namespace
}  // namespace morvane::testing

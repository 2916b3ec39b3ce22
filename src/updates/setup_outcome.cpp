#include "updates/setup_outcome.h"

#include <algorithm>
#include <cstdint>

#include "core/json_text.h"
#include "platform/fs.h"

namespace morvane {

namespace {

// A note is a few dozen bytes; anything larger is not one.
constexpr std::uint64_t kNoteLimit = 4096;

constexpr const char* kStillOld = " «Морвейн» работает в прежней версии; обновление будет предложено снова.";

// The version as the setup wrote it, shown only when it looks like one.
std::string shown_version(const nlohmann::json& note) {
  if (!note.is_object() || !note.contains("version") || !note["version"].is_string()) return "";
  const std::string v = note["version"].get<std::string>();
  const bool plain = !v.empty() && v.size() <= 32 && std::all_of(v.begin(), v.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
           c == '+';
  });
  return plain ? v : "";
}

std::string reason_of(const nlohmann::json& note) {
  if (!note.is_object() || !note.contains("reason") || !note["reason"].is_string()) return "";
  return note["reason"].get<std::string>();
}

}  // namespace

std::string setup_failure_notice(const std::string& note) {
  auto parsed = parse_json_text(note);
  const nlohmann::json value = parsed ? parsed->value : nlohmann::json();
  const std::string version = shown_version(value);
  const std::string reason = reason_of(value);
  std::string head = version.empty() ? "Обновление не установлено" : "Обновление до версии " + version + " не установлено";
  if (reason == "held")
    return head +
           ": файл программы был занят (его мог проверять антивирус или держать открытым другая программа)." +
           kStillOld + " Если так будет и дальше, закройте программу, которая держит файл, и установите обновление снова.";
  if (reason == "write")
    return head + ": не удалось записать файлы программы в её папку." + kStillOld +
           " Если так будет и дальше, проверьте, что папка программы доступна для записи и на диске есть место.";
  return head + "." + kStillOld;
}

std::string take_setup_failure_notice(const std::string& data_dir) {
  const std::string path = platform::path_join(data_dir, kSetupFailedFile);
  auto note = platform::read_file_at_most(path, kNoteLimit);
  if (!note) {
    if (note.error().not_found) return "";
    // There, but unreadable: the user still hears that the update failed.
    (void)platform::remove_file(path);
    return setup_failure_notice("");
  }
  // Told once: a note that cannot be removed would be told at every start.
  (void)platform::remove_file(path);
  return setup_failure_notice(*note);
}

}  // namespace morvane

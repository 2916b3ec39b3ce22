/*
 * Turns settings.json into the settings the program starts with, so that an unreadable file leads
 * to defaults and a notice instead of a failed start. load_settings_at_start sorts the outcome of
 * read_settings_file and lets damaged or busy build the fallback. apply_v2_defaults works on that
 * result afterwards and writes only if may_save is still set. The notice helpers edit the joined
 * text the user sees.
 */
#include "app/startup.h"

#include "platform/fs.h"
#include "text/utf8.h"

namespace morvane {

namespace {

LoadedSettings damaged(const std::string& path, const std::string& reason) {
  LoadedSettings out;
  if (auto copy = copy_damaged_settings(path); copy) {
    out.notice = "Настройки повреждены и сброшены. Копия сохранена: " + *copy + " (" + reason + ")";
  } else {
    // Without a copy the damaged file is the only trace: leave it untouched.
    out.may_save = false;
    out.notice = "Настройки повреждены и сброшены до перезапуска. Копию сохранить не удалось (" +
                 copy.error().text() + "), поэтому файл не перезаписан (" + reason + ")";
  }
  return out;
}

LoadedSettings busy(const std::string& path, const std::string& reason) {
  LoadedSettings out;
  out.may_save = false;
  out.unread = true;
  out.notice = "Не удалось прочитать настройки: файл " + path + " занят другой программой (" + reason +
               "). Пока действуют настройки по умолчанию; настройки из файла вступят в силу, как только его удастся "
               "прочитать, а до тех пор он не будет перезаписан";
  return out;
}

SettingsFileRead failed(SettingsFileRead::Kind kind, std::string reason) {
  SettingsFileRead out;
  out.kind = kind;
  out.reason = std::move(reason);
  return out;
}

// A system error without the busy flag counts as damage even though the content was never seen;
// the copy attempt in damaged() then decides whether the file may be overwritten.
SettingsFileRead failed(const platform::OsError& e) {
  return failed(e.busy ? SettingsFileRead::Kind::busy : SettingsFileRead::Kind::damaged, e.text());
}

}  // namespace

std::string join_notices(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + " · " + b;
}

std::string replace_notice(const std::string& joined, const std::string& notice, const std::string& replacement) {
  static const std::string kJoint = " · ";
  // find("") would match at 0 and put the replacement in front of the text, so an empty notice is
  // treated as not found.
  const auto at = notice.empty() ? std::string::npos : joined.find(notice);
  if (at == std::string::npos) return joined;
  if (!replacement.empty()) return joined.substr(0, at) + replacement + joined.substr(at + notice.size());
  std::string before = joined.substr(0, at);
  std::string after = joined.substr(at + notice.size());
  // Only one separator goes, so the neighbours stay joined: dropping B from "A · B · C" leaves "A
  // · " and "C". For the last notice there is none after it, so the one before it goes.
  if (after.starts_with(kJoint))
    after.erase(0, kJoint.size());
  else if (before.ends_with(kJoint))
    before.erase(before.size() - kJoint.size());
  return before + after;
}

SettingsFileRead read_settings_file(const std::string& path) {
  auto attrs = platform::file_attributes(path);
  // A default SettingsFileRead has kind missing, so only a file that does not exist gives defaults
  // without a notice.
  if (!attrs) return attrs.error().not_found ? SettingsFileRead{} : failed(attrs.error());
  auto text = platform::read_file(path);
  if (!text) return failed(text.error());
  if (!is_valid_utf8(*text)) return failed(SettingsFileRead::Kind::damaged, "stream did not contain valid UTF-8");
  auto settings = settings_from_text(*text);
  if (!settings) return failed(SettingsFileRead::Kind::damaged, settings.error());
  SettingsFileRead out;
  out.kind = SettingsFileRead::Kind::read;
  out.settings = std::move(*settings);
  return out;
}

// Copies rather than moves: the original stays in place until a later save replaces it.
platform::OsResult<std::string> copy_damaged_settings(const std::string& path) {
  std::string copy = platform::path_with_extension(path, "corrupt.json");
  if (auto r = platform::copy_file(path, copy); !r) return std::unexpected(r.error());
  return copy;
}

LoadedSettings load_settings_at_start(const std::string& data_dir) {
  const std::string path = platform::path_join(data_dir, "settings.json");
  SettingsFileRead read = read_settings_file(path);
  switch (read.kind) {
    case SettingsFileRead::Kind::missing: return {};
    case SettingsFileRead::Kind::busy: return busy(path, read.reason);
    case SettingsFileRead::Kind::damaged: return damaged(path, read.reason);
    case SettingsFileRead::Kind::read: break;
  }
  LoadedSettings out;
  out.settings = std::move(read.settings);
  return out;
}

void remove_crash_leftovers(const std::string& data_dir) {
  for (const char* written : {"settings.json", "ozon-native-host.json"})
    platform::remove_stale_temporaries(platform::path_join(data_dir, written));
}

// The marker keeps this to one time: once it is saved, a user who switches autostart off keeps
// that choice. If the write is barred or fails, the marker lives only in memory and the next start
// repeats the step.
void apply_v2_defaults(LoadedSettings& loaded) {
  if (loaded.settings.extra.contains("v2_defaults")) return;
  loaded.settings.autostart = true;
  loaded.settings.extra["v2_defaults"] = true;
  if (loaded.may_save) (void)save_settings_file(loaded.settings);  // retried at the next start
}

}  // namespace morvane

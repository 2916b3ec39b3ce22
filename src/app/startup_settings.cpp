#include "app/startup.h"

#include "platform/fs.h"
#include "text/utf8.h"

namespace morvane {

namespace {

LoadedSettings damaged(const std::string& path, const std::string& reason) {
  LoadedSettings out;
  std::string copy = platform::path_with_extension(path, "corrupt.json");
  if (auto r = platform::copy_file(path, copy); r) {
    out.notice = "Настройки повреждены и сброшены. Копия сохранена: " + copy + " (" + reason + ")";
  } else {
    // Without a copy the damaged file is the only trace: leave it untouched.
    out.may_save = false;
    out.notice = "Настройки повреждены и сброшены до перезапуска. Копию сохранить не удалось (" +
                 r.error().text() + "), поэтому файл не перезаписан (" + reason + ")";
  }
  return out;
}

}  // namespace

std::string join_notices(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + " · " + b;
}

LoadedSettings load_settings_at_start(const std::string& data_dir) {
  const std::string path = platform::path_join(data_dir, "settings.json");
  auto attrs = platform::file_attributes(path);
  if (!attrs) {
    if (attrs.error().not_found) return {};
    return damaged(path, attrs.error().text());
  }
  auto text = platform::read_file(path);
  if (!text) return damaged(path, text.error().text());
  if (!is_valid_utf8(*text)) return damaged(path, "stream did not contain valid UTF-8");
  auto settings = settings_from_text(*text);
  if (!settings) return damaged(path, settings.error());
  LoadedSettings out;
  out.settings = std::move(*settings);
  return out;
}

void remove_crash_leftovers(const std::string& data_dir) {
  for (const char* written : {"settings.json", "ozon-native-host.json"})
    remove_stale_temporaries(platform::path_join(data_dir, written));
}

void apply_v2_defaults(LoadedSettings& loaded) {
  if (loaded.settings.extra.contains("v2_defaults")) return;
  loaded.settings.autostart = true;
  loaded.settings.extra["v2_defaults"] = true;
  if (loaded.may_save) (void)save_settings_file(loaded.settings);  // retried at the next start
}

}  // namespace morvane

#include "app/startup_data_dir.h"

#include "core/fatal.h"
#include "core/product.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace morvane {

namespace {

// Named as a settings write of this process that never happens ("-0"): one
// that a crash leaves behind goes with the next start's clean-up.
std::string probe_path(const std::string& data_dir) {
  return platform::path_join(data_dir, "settings." + std::to_string(platform::current_process_id()) + "-0.tmp");
}

// Settings of the user's in force, or on the way: read from settings.json
// without a notice, or held by another program for now.
bool has_settings_of_its_own(const std::string& data_dir, const LoadedSettings& loaded) {
  if (loaded.unread) return true;
  return loaded.notice.empty() && platform::file_attributes(platform::path_join(data_dir, "settings.json"));
}

}  // namespace

std::optional<std::string> data_dir_unusable(const std::string& data_dir) {
  if (auto made = platform::create_dirs(data_dir); !made) return made.error().text();
  const std::string probe = probe_path(data_dir);
  if (auto written = platform::write_file(probe, ""); !written) return written.error().text();
  (void)platform::remove_file(probe);
  return std::nullopt;
}

std::string data_dir_notice_at_start(const std::string& data_dir, LoadedSettings& loaded) {
  auto unusable = data_dir_unusable(data_dir);
  if (!unusable) return "";
  const std::string cause = "папка данных " + data_dir + " недоступна (" + *unusable + ")";
  if (!has_settings_of_its_own(data_dir, loaded))
    fatal("data folder unusable: " + data_dir + ": " + *unusable,
          std::string("«") + product::kTitle + "» не запустился: " + cause +
              ". Без неё программа не может хранить ни настройки, ни историю печати. Проверьте, что на этом месте "
              "папка, а не файл, и что у вас есть право записи в неё, затем запустите программу снова.");
  loaded.may_save = false;  // the save would only fail
  return "Изменения не сохраняются: " + cause +
         ". Печать идёт с прежними настройками, история печати — временная до перезапуска. Проверьте права на "
         "папку и перезапустите программу";
}

}  // namespace morvane

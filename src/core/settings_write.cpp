// Settings to JSON and to settings.json; the atomic JSON file writer.
#include <string>

#include "core/data_dir.h"
#include "core/settings.h"
#include "platform/fs.h"

namespace morvane {

namespace {

template <class J>
void put_members(J& j, const Settings& s) {
  j["mode"] = s.mode;
  j["printer"] = s.printer;
  j["width"] = s.width;
  j["height"] = s.height;
  j["density"] = s.density;
  j["duplicates"] = s.duplicates;
  j["background"] = s.background;
  j["autostart"] = s.autostart;
  j["db_path"] = s.db_path;
  j["acceptance_only"] = s.acceptance_only;
  j["acceptance_window"] = s.acceptance_window;
  j["reaccept_print"] = s.reaccept_print;
  j["test_mode"] = s.test_mode;
  j["ozon_address_format"] = s.ozon_address_format;
  j["ozon_print_received"] = s.ozon_print_received;
  j["ozon_help_open"] = s.ozon_help_open;
  j["vertical"] = s.vertical;
  j["underline_number"] = s.underline_number;
  j["print_datetime"] = s.print_datetime;
  j["niimbot_address"] = s.niimbot_address;
  j["niimbot_name"] = s.niimbot_name;
}

}  // namespace

Json settings_to_json(const Settings& s) {
  Json j = Json::object();
  put_members(j, s);
  for (const auto& [k, v] : s.extra) j[k] = v;
  return j;
}

nlohmann::ordered_json settings_to_ordered_json(const Settings& s) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  put_members(j, s);
  for (const auto& [k, v] : s.extra) j[k] = nlohmann::ordered_json::parse(v.dump());
  return j;
}

std::string compact_json(const Json& value) { return value.dump(); }

std::string settings_file_text(const Settings& s) { return compact_json(settings_to_json(s)); }

namespace {

// A file that another program held through all of the file layer's tries
// (an antivirus, a backup or a sync client): said in the user's words, with
// the file, before the system's own text.
std::string held_file_failure(std::string_view path, const platform::OsError& e) {
  return std::string(kSettingsSaveFailed) + "файл " + std::string(path) + " занят другой программой (" + e.text() +
         ")";
}

// The bytes go to a temporary file of this write, flushed, then moved over
// the path in one durable step, so a power cut never leaves an empty or half
// target. Every refusal carries the program's words, so a folder that cannot
// be made or written (a file where it should be, no right to write) is not
// told in the system's text alone.
std::expected<void, std::string> write_text_atomic(std::string_view path, std::string_view bytes) {
  std::string parent = platform::path_parent(path);
  if (!parent.empty())
    if (auto r = platform::create_dirs(parent); !r)
      return std::unexpected(kSettingsSaveFailed + ("не удалось создать папку " + parent + " (" + r.error().text() + ")"));
  auto replaced = platform::write_file_replacing(path, bytes, {.durable = true});
  if (replaced) return {};
  const platform::ReplaceError& e = replaced.error();
  return std::unexpected(e.error.busy ? held_file_failure(e.path, e.error) : kSettingsSaveFailed + e.error.text());
}

std::expected<std::string, std::string> encoded(const Json& value) {
  try {
    return compact_json(value);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace

std::expected<void, std::string> write_json_atomic(std::string_view path, const Json& value) {
  auto bytes = encoded(value);
  if (!bytes) return std::unexpected(bytes.error());
  return write_text_atomic(path, *bytes);
}

std::expected<void, std::string> save_settings_file(const Settings& s) {
  auto bytes = encoded(settings_to_json(s));
  if (!bytes) return std::unexpected(bytes.error());
  // A file the next start would refuse (a kept key nested beyond the reader's
  // depth limit) would reset every setting there: keep the old file instead.
  if (auto back = settings_from_text(*bytes); !back)
    return std::unexpected(std::string(kSettingsSaveFailed) + "при следующем запуске их нельзя было бы прочитать (" +
                           back.error() + ")");
  return write_text_atomic(platform::path_join(app_data_dir(), "settings.json"), *bytes);
}

}  // namespace morvane

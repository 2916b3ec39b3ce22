// posix backend of the tray (platform/desktop_loop.h): libayatana-appindicator
// with a GTK menu.
#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>

#include "platform/posix/desktop_gtk/gtk_parts.h"

namespace morvane::platform::posix {

namespace {

struct MenuHandler {
  std::function<void(const std::string&)> on_menu;
  std::string id;
};

void activated(GtkMenuItem*, gpointer data) {
  auto* h = static_cast<MenuHandler*>(data);
  h->on_menu(h->id);
}

// The indicator takes its picture from a file: the icon goes into `folder`
// as a PNG named for the tray's id. The module links no platform code, so
// the folder is made with the standard library and the file by GdkPixbuf.
std::optional<std::string> icon_folder(const TrayLook& look, const std::string& folder) {
  GdkPixbuf* pixbuf = pixbuf_from_picture(look.icon);
  if (!pixbuf) return std::nullopt;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string file = folder + "/" + look.id + ".png";
  const bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", nullptr, nullptr) != FALSE;
  g_object_unref(pixbuf);
  if (!saved) return std::nullopt;
  return folder;
}

}  // namespace

std::expected<void, std::string> make_tray(const TrayLook& look, const std::string& icon_dir,
                                           std::function<void(const std::string&)> on_menu) {
  auto folder = icon_folder(look, icon_dir);
  AppIndicator* indicator = app_indicator_new(("morvane-" + look.id).c_str(), folder ? look.id.c_str() : "",
                                              APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (!indicator) return std::unexpected(std::string("the tray icon could not be created"));
  if (folder) app_indicator_set_icon_theme_path(indicator, folder->c_str());
  app_indicator_set_title(indicator, look.tooltip.c_str());
  GtkWidget* menu = gtk_menu_new();
  GtkWidget* first = nullptr;
  for (const auto& item : look.items) {
    GtkWidget* w = gtk_menu_item_new_with_label(item.text.c_str());
    if (!first) first = w;
    g_signal_connect_data(w, "activate", G_CALLBACK(activated), new MenuHandler{on_menu, item.id},
                          [](gpointer p, GClosure*) { delete static_cast<MenuHandler*>(p); }, GConnectFlags(0));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
  }
  gtk_widget_show_all(menu);
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  // An application indicator never reports a left click to the program (the
  // panel shows the menu instead), so the first item ("open") stays in the
  // menu; a middle click activates it.
  if (first) app_indicator_set_secondary_activate_target(indicator, first);
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  return {};  // the indicator lives as long as the program
}

}  // namespace morvane::platform::posix

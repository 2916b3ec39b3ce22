// Pieces of the GTK desktop: the web view with our navigation rules, the
// window icon, and the tray indicator.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/desktop_loop.h"

namespace morvane::platform::posix {

// The picture as a pixbuf; nullptr for none, or bytes that do not match its size.
GdkPixbuf* pixbuf_from_picture(const std::optional<RgbaPicture>& picture);

// A web view that loads `look.url` and refuses every navigation outside
// `look.allowed_origin`, every new window and every dropped file.
GtkWidget* make_web_view(const WindowLook& look);

// The tray indicator with its menu, its picture written into `icon_dir`;
// `on_menu` gets the chosen item's id.
std::expected<void, std::string> make_tray(const TrayLook& look, const std::string& icon_dir,
                                           std::function<void(const std::string&)> on_menu);

}  // namespace morvane::platform::posix

// posix backend of the web view (platform/desktop_loop.h): WebKitGTK's
// WebKitWebView in a GTK window.
#include <webkit2/webkit2.h>

#include <cstring>
#include <string_view>

#include "platform/posix/desktop_gtk/gtk_parts.h"

namespace morvane::platform::posix {

namespace {

bool inside(std::string_view uri, std::string_view origin) {
  return uri == origin || (uri.starts_with(origin) && (uri[origin.size()] == '/' || uri[origin.size()] == '#' ||
                                                       uri[origin.size()] == '?'));
}

// Remote pages get nothing: a link, a script's location change or a file
// dropped onto the view (which WebKit turns into a file:// navigation) must
// never replace our page, and no new window opens.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                       gpointer origin) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri && inside(uri, *static_cast<const std::string*>(origin))) return FALSE;  // default: use
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* no_new_window(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

GtkWidget* make_web_view(const WindowLook& look) {
  GtkWidget* view = webkit_web_view_new();
  auto* origin = new std::string(look.allowed_origin);
  g_signal_connect_data(view, "decide-policy", G_CALLBACK(decide_policy), origin,
                        [](gpointer p, GClosure*) { delete static_cast<std::string*>(p); }, GConnectFlags(0));
  g_signal_connect(view, "create", G_CALLBACK(no_new_window), nullptr);
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), look.url.c_str());
  return view;
}

GdkPixbuf* pixbuf_from_picture(const std::optional<RgbaPicture>& picture) {
  if (!picture || picture->width < 1 || picture->height < 1) return nullptr;
  const auto row = static_cast<std::size_t>(picture->width) * 4;
  if (picture->rgba.size() != row * static_cast<std::size_t>(picture->height)) return nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, picture->width, picture->height);
  if (!pixbuf) return nullptr;
  // The pixbuf's rows may be longer than the picture's.
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  for (int y = 0; y < picture->height; ++y)
    std::memcpy(pixels + static_cast<std::size_t>(y) * stride, picture->rgba.data() + static_cast<std::size_t>(y) * row,
                row);
  return pixbuf;
}

}  // namespace morvane::platform::posix

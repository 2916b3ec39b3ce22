// posix backend of platform/desktop_loop.h, the desktop module: the GTK main
// loop, windows and tasks posted to it (g_idle_add_full).
#include <gtk/gtk.h>

#include <atomic>
#include <mutex>
#include <set>

#include "platform/desktop_loop.h"
#include "platform/posix/desktop_gtk/desktop_module.h"
#include "platform/posix/desktop_gtk/gtk_parts.h"

namespace morvane::platform {

namespace {

// TRUE stops the delete-event, so the window survives; on FALSE GTK goes on to destroy it.
gboolean close_requested(GtkWidget*, GdkEvent*, gpointer data) {
  return (*static_cast<std::function<bool()>*>(data))() ? TRUE : FALSE;
}

class GtkDesktop final : public DesktopLoop {
 public:
  explicit GtkDesktop(std::string tray_folder) : tray_folder_(std::move(tray_folder)) {}

  // Tasks the loop did not run (posted after quit, or while it ended) are
  // freed here: removing their idle sources calls their destroy function.
  ~GtkDesktop() override {
    // A copy, because removing a source calls free_task, which takes pending_mutex_ and erases
    // from pending_: walking the set itself under the lock would deadlock.
    std::set<Task*> left;
    {
      std::lock_guard lock(pending_mutex_);
      left = pending_;
    }
    for (Task* t : left) g_source_remove_by_user_data(t);
  }

  void post(std::function<void()> task) override {
    auto* t = new Task{this, std::move(task)};
    {
      std::lock_guard lock(pending_mutex_);
      // Entered before the source exists: a loop on another thread could otherwise run and free
      // the task first, and the set would keep a dangling pointer.
      pending_.insert(t);
    }
    g_idle_add_full(G_PRIORITY_DEFAULT, run_task, t, free_task);
  }

  int run() override {
    gtk_main();
    return code_.load();
  }

  void quit(int code) override {
    // The code is stored before the quit task is queued, so run() finds it once gtk_main returns.
    // Going through post() makes gtk_main_quit run inside the loop, even when quit() is called
    // before run().
    code_ = code;
    post([] { gtk_main_quit(); });
  }

  std::expected<void, std::string> create_window(const WindowLook& look,
                                                 std::function<bool()> on_close_request) override {
    if (look.light_theme)
      g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* w = GTK_WINDOW(window_);
    gtk_window_set_title(w, look.title.c_str());
    gtk_window_set_default_size(w, look.width, look.height);
    GdkGeometry hints{};
    hints.min_width = look.min_width;
    hints.min_height = look.min_height;
    gtk_window_set_geometry_hints(w, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(w, look.resizable);
    if (look.centered) gtk_window_set_position(w, GTK_WIN_POS_CENTER);
    if (GdkPixbuf* icon = posix::pixbuf_from_picture(look.icon)) {
      // The window takes its own reference, so ours is dropped.
      gtk_window_set_icon(w, icon);
      g_object_unref(icon);
    }
    // The signal gets the address of this member, so the handler must be in place first and the
    // object must outlive the window's signals.
    close_handler_ = std::move(on_close_request);
    g_signal_connect(window_, "delete-event", G_CALLBACK(close_requested), &close_handler_);
    GtkWidget* view = posix::make_web_view(look);
    gtk_container_add(GTK_CONTAINER(window_), view);
    gtk_widget_show(view);
    gtk_widget_realize(window_);  // exists (unmapped) from the start, like a hidden Win32 window
    return {};
  }

  void show_window() override {
    if (!window_) return;
    // Deiconify brings back a minimized window, show a hidden one, and present raises it.
    gtk_window_deiconify(GTK_WINDOW(window_));
    gtk_widget_show(window_);
    gtk_window_present(GTK_WINDOW(window_));
  }

  void hide_window() override {
    if (window_) gtk_widget_hide(window_);
  }

  std::expected<void, std::string> create_tray(const TrayLook& look,
                                               std::function<void(const std::string&)> on_menu) override {
    return posix::make_tray(look, tray_folder_, std::move(on_menu));
  }

 private:
  struct Task {
    // Lets the static free_task reach the mutex and the set of its desktop.
    GtkDesktop* owner;
    std::function<void()> run;
  };

  static gboolean run_task(gpointer data) {
    static_cast<Task*>(data)->run();
    // Makes GLib drop the source, which calls free_task; deleting the task here as well would free
    // it twice.
    return G_SOURCE_REMOVE;
  }

  // The idle source's destroy function: after the task ran, or when its
  // source is removed undelivered.
  static void free_task(gpointer data) {
    auto* t = static_cast<Task*>(data);
    {
      std::lock_guard lock(t->owner->pending_mutex_);
      t->owner->pending_.erase(t);
    }
    // Deleted outside the lock: destroying what the task captured may run code that posts again,
    // which would need the same mutex.
    delete t;
  }

  std::mutex pending_mutex_;
  // The tasks whose idle source has not been destroyed yet; guarded by pending_mutex_.
  std::set<Task*> pending_;
  std::string tray_folder_;
  GtkWidget* window_ = nullptr;
  std::function<bool()> close_handler_;
  std::atomic<int> code_{0};
};

}  // namespace

}  // namespace morvane::platform

extern "C" morvane::platform::DesktopLoop* morvane_open_gtk_desktop(const char* tray_folder) {
  // Unlike gtk_init, the check reports a display that cannot be opened instead of ending the
  // program, so the caller can go on headless.
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  return new morvane::platform::GtkDesktop(tray_folder);
}

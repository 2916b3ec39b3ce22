#include <algorithm>

#include "app/shell_start.h"
#include "platform/desktop.h"

namespace morvane {

namespace {

bool started_hidden(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--autostart") != args.end();
}

}  // namespace

void stop_background_scanner() {}

std::expected<void, std::string> setup_app(std::shared_ptr<shell::App> app, std::shared_ptr<Core> core,
                                           const std::vector<std::string>& args) {
  core->app.set(app);
  platform::tray_action("created");
  if (!started_hidden(args)) app->show_main_window();
  return {};
}

}  // namespace morvane

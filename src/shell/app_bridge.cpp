#include "shell/app_bridge.h"

#include "platform/desktop.h"
#include "platform/observe.h"
#include "platform/stdio.h"

namespace morvane::shell {

std::expected<std::shared_ptr<bridge::Bridge>, std::string> start_app_bridge(const std::shared_ptr<App>& app,
                                                                             bridge::CommandTable commands,
                                                                             const AppContext& ctx) {
  bridge::BridgeOptions o;
  o.commands = std::move(commands);
  o.assets = ctx.assets;
  o.post_to_main = [weak = std::weak_ptr<App>(app)](std::function<void()> task) {
    if (auto a = weak.lock()) a->post(std::move(task));
  };
  auto started = bridge::start_bridge(std::move(o));
  if (!started) return std::unexpected(started.error());
  std::shared_ptr<bridge::Bridge> bridge = std::move(*started);
  app->add_event_listener(
      [bridge](std::string_view event, const nlohmann::ordered_json& payload) { bridge->emit(event, payload); });
  if (auto r = platform::publish_bridge({bridge->origin(), bridge->token()}); !r)
    return std::unexpected(r.error());
  platform::observe("bridge", {{"do", "listening"}, {"url", bridge->origin()}});
  return bridge;
}

void open_page_in_browser(bridge::Bridge& bridge) {
  // Nobody to answer but the error output: the tray item simply did nothing.
  if (auto opened = platform::open_in_browser(bridge.code_page_url()); !opened)
    platform::error_output_line("the page could not be opened in the browser: " + opened.error());
}

void stop_app_bridge(bridge::Bridge&) {
  // The process ends next and its sockets with it; waiting here for the
  // browser engine's idle keep-alive connections would only delay the exit.
  platform::withdraw_bridge();
}

}  // namespace morvane::shell

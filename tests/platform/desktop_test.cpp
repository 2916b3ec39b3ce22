// The posix desktop module under a virtual X server: in the web view our page
// loads, a navigation inside our origin goes ahead, and neither a script's
// navigation to another origin nor a new window ever reaches it; the tray's
// indicator gets the program's picture.
#include <gtest/gtest.h>
#include <httplib.h>
#include <png.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/app_icon.h"
#include "platform/desktop_loop.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/harness.h"
#include "platform/world.h"
#include "support/test_world.h"
#include "support/virtual_screen.h"
#include "support/wait_limits.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;

// A loopback HTTP server that records the paths asked of it.
class RecordingServer {
 public:
  explicit RecordingServer(std::string page) : page_(std::move(page)) {
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        paths_.push_back(req.path);
      }
      res.set_content(page_, "text/html");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~RecordingServer() {
    server_.stop();
    thread_.join();
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> paths() const {
    std::lock_guard lock(mutex_);
    return paths_;
  }
  bool asked(const std::string& path) const {
    auto p = paths();
    return std::find(p.begin(), p.end(), path) != p.end();
  }

 private:
  std::string page_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> paths_;
};

// The GTK desktop on a virtual X server of the test's own: skips where Xvfb
// is missing, and in the sanitizer build: GTK and WebKit stay loaded in the
// process, and LeakSanitizer's check at exit crashes on their threads (the
// program-level window test runs there).
class GtkDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    if (testing::kSanitizerBuild) GTEST_SKIP() << "GTK in process is not checked under the sanitizers";
    screen_ = testing::start_virtual_screen();
    ASSERT_TRUE(screen_);
    platform::env_set("DISPLAY", screen_->display);
    desktop_ = platform::open_desktop();
    ASSERT_TRUE(desktop_);
  }
  void TearDown() override { platform::env_unset("DISPLAY"); }

  testing::TestWorld world_;
  std::optional<testing::VirtualScreen> screen_;
  std::unique_ptr<platform::DesktopLoop> desktop_;
};

TEST_F(GtkDesktop, NavigationStaysInsideOurOrigin) {
  RecordingServer foreign("<p>foreign</p>");
  // The page tries a new window and a location change to the other origin,
  // then, still there, moves to a second page of its own.
  RecordingServer ours("<script>"
                       "setTimeout(() => window.open('" + foreign.origin() + "/popup'), 100);"
                       "setTimeout(() => { location.href = '" + foreign.origin() + "/away'; }, 300);"
                       "setTimeout(() => { location.href = '/second'; }, 1200);"
                       "</script>");
  // DISPLAY stays set for the whole test: WebKit starts its web process with it.
  platform::WindowLook look{.title = "test", .width = 400, .height = 300, .min_width = 0, .min_height = 0,
                            .resizable = true, .centered = true, .light_theme = true,
                            .url = ours.origin() + "/", .allowed_origin = ours.origin(), .icon = std::nullopt,
                            .browser_data_folder = ""};
  ASSERT_TRUE(desktop_->create_window(look, [] { return true; }));
  desktop_->show_window();

  std::atomic<bool> stop{false};
  std::thread watch([&] {
    const auto end = std::chrono::steady_clock::now() + testing::wait_limit(30s);
    while (!ours.asked("/second") && std::chrono::steady_clock::now() < end && !stop) std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(300ms);  // time for a late foreign request to show
    desktop_->quit(0);
  });
  EXPECT_EQ(desktop_->run(), 0);
  stop = true;
  watch.join();

  platform::env_unset("DISPLAY");
  EXPECT_TRUE(ours.asked("/")) << "our page never loaded";
  EXPECT_TRUE(ours.asked("/second")) << "the navigation inside our origin did not happen";
  EXPECT_EQ(foreign.paths(), std::vector<std::string>{});
}

// The indicator shows a picture from a file: the program's icon is written
// into the platform folder as a PNG of the very same pixels.
TEST_F(GtkDesktop, TheIndicatorGetsTheProgramPictureAsAPng) {
  auto icon = platform::load_app_icon();
  ASSERT_TRUE(icon);
  platform::TrayLook look{"main", "Морвейн — слушает сканер", icon, {{"open", "Открыть «Морвейн»"}}};
  ASSERT_TRUE(desktop_->create_tray(look, [](const std::string&) {}));

  auto file = platform::read_file(platform::world_path("tray") + "/main.png");
  ASSERT_TRUE(file) << file.error().text();
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&png, file->data(), file->size())) << png.message;
  png.format = PNG_FORMAT_RGBA;
  platform::RgbaPicture written{static_cast<int>(png.width), static_cast<int>(png.height), {}};
  written.rgba.resize(PNG_IMAGE_SIZE(png));
  ASSERT_TRUE(png_image_finish_read(&png, nullptr, written.rgba.data(), 0, nullptr)) << png.message;
  EXPECT_EQ(written, *icon);
}

// A task the loop never ran (posted after it quit) is freed with the desktop,
// and with it whatever the task holds.
TEST_F(GtkDesktop, TaskPostedAfterQuitIsFreed) {
  desktop_->quit(0);
  EXPECT_EQ(desktop_->run(), 0);

  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> watch = held;
  desktop_->post([held = std::move(held)] { (void)*held; });
  EXPECT_FALSE(watch.expired());
  desktop_.reset();
  EXPECT_TRUE(watch.expired()) << "the undelivered task was never freed";
}

}  // namespace
}  // namespace morvane

// The "update" event as the front end receives it: the check's and the
// download's event, read as raw text from the real bridge's event stream and
// from the sink, keep the update state's member order (the same text as the
// check's answer).
#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>

#include "platform/env.h"
#include "platform/harness.h"
#include "shell/app_bridge.h"
#include "updates_fixture.h"

namespace morvane::testing {
namespace {

// GET /events on a thread of its own; keeps every byte as it came.
class RawEventStream {
 public:
  RawEventStream(int port, const std::string& token) : client_("127.0.0.1", port) {
    client_.set_read_timeout(std::chrono::seconds(60));
    thread_ = std::thread([this, token] {
      client_.Get("/events", {{std::string(bridge::kTokenHeader), token}}, [this](const char* data, std::size_t size) {
        std::lock_guard lock(mutex_);
        text_.append(data, size);
        return true;
      });
    });
  }
  ~RawEventStream() {
    client_.stop();
    thread_.join();
  }
  std::string text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  httplib::Client client_;
  std::mutex mutex_;
  std::string text_;
  std::thread thread_;
};

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class UpdateEventTest : public UpdatesTest {
 protected:
  UpdateEventTest() { platform::env_unset("MORVANE_UPDATE_URL"); }
};

TEST_F(UpdateEventTest, KeepsTheMemberOrderOverTheBridgeAndAtTheSink) {
  auto bridge = shell::start_app_bridge(app, {}, shell::AppContext{});
  ASSERT_TRUE(bridge) << bridge.error();
  RawEventStream stream((*bridge)->port(), (*bridge)->token());
  ASSERT_TRUE(eventually([&] { return stream.text().starts_with(": open"); }));
  httplib::Client c("127.0.0.1", (*bridge)->port());
  auto listened = c.Post("/listen", {{std::string(bridge::kTokenHeader), (*bridge)->token()}}, R"({"event":"update"})",
                         "application/json");
  ASSERT_TRUE(listened && listened->status == 200);

  // A mandatory release whose signature belongs to another file: the check
  // reports "downloading", the download "error" with its text last.
  vendor::ReleaseOffer release;
  release.mandatory_json = "true";
  release.signature_file = "package.msi.minisig";
  offer(release);
  auto u = make_updater();
  auto answer = check_update(*u, core);
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_TRUE(download_ends(*u));

  const std::string checked =
      R"({"version":"2.2.0","notes":"Исправления","mandatory":true,"ready":false,"phase":"downloading"})";
  const std::string failed_start =
      R"({"version":"2.2.0","notes":"Исправления","mandatory":true,"ready":false,"phase":"error",)"
      R"("error":"Загрузка или проверка подписи не удалась: Подпись обновления не совпала: )";
  EXPECT_EQ(*answer, checked);

  ASSERT_TRUE(eventually([&] { return count_of(stream.text(), "event: update\n") == 2; })) << stream.text();
  const std::string raw = stream.text();
  const auto first = raw.find("event: update\ndata: ");
  const auto second = raw.find("event: update\ndata: ", first + 1);
  EXPECT_EQ(raw.substr(first, second - first), "event: update\ndata: " + checked + "\n\n");
  const std::string last = raw.substr(second + std::string("event: update\ndata: ").size());
  EXPECT_TRUE(last.starts_with(failed_start)) << last;
  EXPECT_TRUE(last.ends_with("\"}\n\n")) << last;

  std::vector<std::string> sent;
  for (const auto& e : events.all())
    if (e.name == "update") sent.push_back(e.text);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], checked);
  EXPECT_TRUE(sent[1].starts_with(failed_start)) << sent[1];
  shell::stop_app_bridge(**bridge);
  (*bridge)->stop();
}

}  // namespace
}  // namespace morvane::testing

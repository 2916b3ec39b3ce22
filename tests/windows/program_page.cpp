#include "program_page.h"

#include <httplib.h>

#include "platform/fs.h"
#include "platform/harness.h"
#include "platform/win32/url_scheme.h"
#include "shell/bridge.h"
#include "support/eventually.h"
#include "support/program.h"
#include "support/wait_limits.h"

namespace morvane::testing {

using namespace std::chrono_literals;

namespace {

std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

std::optional<OpenedPage> split_page(const std::string& address) {
  const std::size_t mark = address.find("/#code=");
  if (!address.starts_with("http://127.0.0.1:") || mark == std::string::npos) return std::nullopt;
  return OpenedPage{address.substr(0, mark), address.substr(mark + 7)};
}

nlohmann::json post_json(const std::string& origin, const std::string& path, const httplib::Headers& headers,
                         const nlohmann::json& body) {
  httplib::Client c(origin);
  c.set_read_timeout(std::chrono::duration_cast<std::chrono::seconds>(wait_limit(60s)));
  auto res = c.Post(path.c_str(), headers, body.dump(), "application/json");
  if (!res) return {{"err", "no answer: " + httplib::to_string(res.error())}};
  auto j = nlohmann::json::parse(res->body, nullptr, false);
  if (j.is_discarded()) return {{"err", "HTTP " + std::to_string(res->status) + ": " + res->body}};
  return j;
}

}  // namespace

std::string beside_this_program(const char* name) {
  auto exe = platform::executable_path();
  return exe ? platform::path_join(platform::path_parent(*exe), name) : name;
}

PageRecorder::PageRecorder(std::string record_file) : record_file_(std::move(record_file)) {}

PageRecorder::~PageRecorder() {
  if (!taken_) return;
  if (before_) (void)platform::win32::register_url_scheme("http", *before_);
  else platform::win32::unregister_url_scheme("http");
}

bool PageRecorder::take_over() {
  before_ = platform::win32::url_scheme_command("http");
  taken_ = platform::win32::register_url_scheme(
               "http", in_quotes(beside_this_program("platform_helper.exe")) + " record " + in_quotes(record_file_) +
                           " 0 \"%1\"") == 0;
  return taken_;
}

std::optional<std::string> next_recorded_line(const std::string& file, std::chrono::milliseconds limit,
                                              const std::function<bool()>& ended) {
  std::string text;
  const bool opened = eventually(
      [&] {
        if (ended && ended()) return true;  // nothing more comes
        auto got = platform::read_file(file);
        if (!got) return false;
        text = *got;
        return true;
      },
      wait_limit(limit), 20ms);
  if (!opened || text.empty()) return std::nullopt;
  (void)platform::remove_file(file);
  if (text.back() == '\n') text.pop_back();
  return text;
}

std::optional<OpenedPage> PageRecorder::next(std::chrono::milliseconds limit, const std::function<bool()>& ended) {
  auto address = next_recorded_line(record_file_, limit, ended);
  return address ? split_page(*address) : std::nullopt;
}

std::expected<std::string, std::string> trade_code(const OpenedPage& page) {
  auto answer = post_json(page.origin, "/session", {}, {{"code", page.code}});
  if (answer.contains("ok") && answer["ok"].is_string()) return answer["ok"].get<std::string>();
  return std::unexpected(answer.contains("err") ? answer["err"].dump() : answer.dump());
}

nlohmann::json invoke_command(const OpenedPage& page, const std::string& token, const std::string& cmd,
                              const nlohmann::json& args) {
  return post_json(page.origin, "/invoke", {{std::string(shell::kTokenHeader), token}},
                   {{"cmd", cmd}, {"args", args}});
}

nlohmann::json host_exchange(const std::string& program, const nlohmann::json& request) {
  auto r = platform::run_process(program, {"--native-messaging-host"}, native_frame(request.dump()));
  if (!r) return {{"test", "the host did not run: " + r.error().text()}};
  if (r->exit_code != 0) return {{"test", "the host ended with " + std::to_string(r->exit_code)}};
  auto bodies = native_unframe(r->out);
  if (bodies.size() != 1) return {{"test", std::to_string(bodies.size()) + " frames: " + r->out}};
  return nlohmann::json::parse(bodies[0], nullptr, false);
}

}  // namespace morvane::testing

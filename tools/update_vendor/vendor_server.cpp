/*
 * Runs an HTTPS listener on its own thread and answers from tables that the owner can change while
 * it runs. The constructor loads the certificate, registers the handlers, binds the port and
 * returns once the listener runs. Setters and request handlers meet in State: a handler copies its
 * answer under the mutex, releases it, then stalls or sends from the copy. Destruction first wakes
 * sleeping handlers, then stops the listener and joins its thread. The manifest builder at the end
 * uses the server's port and fixtures, so it needs a constructed server.
 */
#include "update_vendor/vendor_server.h"

#include <httplib.h>
#include <sodium.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

namespace morvane::vendor {

namespace {

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("vendor fixture missing: " + path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string base64(const std::string& bytes) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
  // The length macro counts the terminating NUL: 3 bytes need 4 characters plus 1, so the string
  // starts at 5 and is cut back to 4 below.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// Changes ASCII letters only, whatever the locale, so logged header names can be looked up in one
// spelling.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

std::string Fixtures::public_key(const std::string& name) const { return base64(bytes(name)); }
std::string Fixtures::signature(const std::string& name) const { return base64(bytes(name)); }
std::string Fixtures::bytes(const std::string& name) const { return read_whole(path(name)); }

// The mutex guards stopping, check, files and log. The members above it are set up by the
// constructor before the listener thread starts handling requests.
struct VendorServer::State {
  Fixtures fixtures;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;

  mutable std::mutex mutex;
  std::condition_variable stopping_cv;
  bool stopping = false;
  CheckAnswer check;
  std::map<std::string, FileAnswer> files;
  std::vector<LoggedRequest> log;

  // Sleeps, but wakes at once when the server is being stopped; false then.
  bool pause(std::chrono::milliseconds d) {
    std::unique_lock lock(mutex);
    // The wait releases the mutex while sleeping, and the predicate ignores spurious wakeups. The
    // caller must not already hold the mutex, which is not recursive.
    return !stopping_cv.wait_for(lock, d, [&] { return stopping; });
  }
  bool stopped() const {
    std::lock_guard lock(mutex);
    return stopping;
  }
};

namespace {

void answer_check(VendorServer::State& st, httplib::Response& res);
void answer_file(VendorServer::State& st, const std::string& name, httplib::Response& res);

}  // namespace

VendorServer::VendorServer(Fixtures fixtures, int port) : state_(std::make_shared<State>()) {
  state_->fixtures = std::move(fixtures);
  // Handlers keep this reference. It stays valid because State lives on the heap and the
  // destructor joins the thread before letting go of it.
  auto& st = *state_;
  st.server = std::make_unique<httplib::SSLServer>(st.fixtures.path("localhost.pem").c_str(),
                                                   st.fixtures.path("localhost.key").c_str());
  if (!st.server->is_valid()) throw std::runtime_error("vendor server: the certificate or key did not load");
  // One request per connection, so a client has to reconnect for its next request.
  st.server->set_keep_alive_max_count(1);
  // Runs before routing, so requests that end in 404 are logged too; Unhandled lets the normal
  // handlers go on.
  st.server->set_pre_routing_handler([&st](const httplib::Request& req, httplib::Response&) {
    LoggedRequest r;
    r.path = req.path;
    if (auto q = req.target.find('?'); q != std::string::npos) r.query = req.target.substr(q + 1);
    // A header sent more than once keeps only the value seen last.
    for (const auto& [name, value] : req.headers) r.headers[lower(name)] = value;
    r.at = std::chrono::steady_clock::now();
    std::lock_guard lock(st.mutex);
    st.log.push_back(std::move(r));
    return httplib::Server::HandlerResponse::Unhandled;
  });
  st.server->Get("/api/morvane/update", [&st](const httplib::Request&, httplib::Response& res) { answer_check(st, res); });
  st.server->Get(R"(/files/(.+))", [&st](const httplib::Request& req, httplib::Response& res) {
    answer_file(st, req.matches[1], res);
  });
  // Both ways of binding end in one convention: a positive port on success, -1 on failure.
  st.port = port == 0 ? st.server->bind_to_any_port("127.0.0.1") : (st.server->bind_to_port("127.0.0.1", port) ? port : -1);
  if (st.port <= 0) throw std::runtime_error("vendor server: cannot listen on 127.0.0.1");
  st.thread = std::thread([&st] { st.server->listen_after_bind(); });
  // stop() only reaches a listener that already runs.
  while (!st.server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

VendorServer::~VendorServer() {
  {
    // Setting the flag under the mutex keeps a handler from missing the wakeup between testing the
    // flag and going to sleep.
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  // Must come before the join, which waits for running handlers; otherwise a long stall would hold
  // up destruction.
  state_->stopping_cv.notify_all();
  state_->server->stop();
  if (state_->thread.joinable()) state_->thread.join();
}

int VendorServer::port() const { return state_->port; }
std::string VendorServer::origin() const { return "https://localhost:" + std::to_string(port()); }
std::string VendorServer::endpoint() const {
  // The double braces are sent out literally, as placeholders for the client to fill in.
  return origin() + "/api/morvane/update?current={{current_version}}&target={{target}}&arch={{arch}}";
}
std::string VendorServer::file_url(const std::string& name) const { return origin() + "/files/" + name; }
const Fixtures& VendorServer::fixtures() const { return state_->fixtures; }

void VendorServer::set_check(CheckAnswer answer) {
  std::lock_guard lock(state_->mutex);
  state_->check = std::move(answer);
}

void VendorServer::serve_file(const std::string& name, FileAnswer answer) {
  std::lock_guard lock(state_->mutex);
  // Replaces an earlier answer of that name; a request already being served keeps its own copy.
  state_->files[name] = std::move(answer);
}

void VendorServer::serve_fixture(const std::string& name) {
  FileAnswer a;
  // Read once, here: later changes to the file on disk are not served, and a missing file throws
  // before anything is registered.
  a.bytes = state_->fixtures.bytes(name);
  serve_file(name, std::move(a));
}

std::vector<LoggedRequest> VendorServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->log;
}

std::vector<LoggedRequest> VendorServer::requests_to(const std::string& path_prefix) const {
  std::vector<LoggedRequest> out;
  for (auto& r : requests())
    if (r.path.rfind(path_prefix, 0) == 0) out.push_back(r);
  return out;
}

namespace {

void answer_check(VendorServer::State& st, httplib::Response& res) {
  CheckAnswer a;
  {
    std::lock_guard lock(st.mutex);
    // Copied so that the lock is gone before pause, which takes the same mutex.
    a = st.check;
  }
  if (a.stall.count() > 0 && !st.pause(a.stall)) return;
  res.status = a.status;
  if (!a.location.empty()) res.set_header("Location", a.location);
  if (!a.body.empty()) res.set_content(a.body, "application/json");
}

void answer_file(VendorServer::State& st, const std::string& name, httplib::Response& res) {
  std::optional<FileAnswer> found;
  {
    std::lock_guard lock(st.mutex);
    if (auto it = st.files.find(name); it != st.files.end()) found = it->second;
  }
  if (!found) {
    res.status = 404;
    return;
  }
  // Shared because the content providers below run after this handler has returned.
  auto a = std::make_shared<FileAnswer>(std::move(*found));
  if (a->stall.count() > 0 && !st.pause(a->stall)) return;
  res.status = a->status;
  if (!a->location.empty()) res.set_header("Location", a->location);
  if (a->status < 200 || a->status > 299) return;
  const char* type = "application/octet-stream";
  if (a->declared_only) {
    // The head promises a length; the body never comes.
    res.set_content_provider(static_cast<std::size_t>(*a->declared_only), type,
                             [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
    return;
  }
  // Zero means the whole file in one piece. The minimum of 1 gives an endless answer with no bytes
  // something to send.
  std::size_t piece = a->chunk ? a->chunk : std::max<std::size_t>(a->bytes.size(), 1);
  auto pieces = [a, piece, &st](std::size_t offset, httplib::DataSink& sink) {
    if (a->chunk_delay.count() > 0 && !st.pause(a->chunk_delay)) return false;
    if (a->endless) {
      std::string zeros(piece, '\0');
      return !st.stopped() && sink.write(zeros.data(), zeros.size());
    }
    // The last piece may be shorter: 10 bytes in pieces of 4 go out as 4, 4 and 2.
    std::size_t n = std::min(piece, a->bytes.size() - offset);
    return sink.write(a->bytes.data() + offset, n);
  };
  // An endless body has no length to declare, so it goes out chunked even when content_length is
  // set.
  if (a->content_length && !a->endless) {
    res.set_content_provider(a->bytes.size(), type, [pieces](std::size_t offset, std::size_t, httplib::DataSink& sink) {
      return pieces(offset, sink);
    });
  } else {
    // Held by pointer so that copies of the callback share one position.
    auto sent = std::make_shared<std::size_t>(0);
    res.set_chunked_content_provider(type, [a, pieces, sent, piece](std::size_t, httplib::DataSink& sink) {
      if (!a->endless && *sent >= a->bytes.size()) {
        sink.done();
        return true;
      }
      bool ok = pieces(*sent, sink);
      *sent += std::min(piece, a->bytes.size() - std::min(*sent, a->bytes.size()));
      return ok;
    });
  }
}

}  // namespace

std::string manifest_json(const VendorServer& server, const ReleaseOffer& release) {
  nlohmann::ordered_json m;
  m["version"] = release.version;
  m["notes"] = release.notes;
  m["pub_date"] = "2026-12-16T10:00:00Z";
  // For "setup.exe" this gives "setup.exe.minisig"; the file must exist, or reading the signature
  // throws.
  std::string sig = release.signature_file.empty() ? release.file + ".minisig" : release.signature_file;
  m["platforms"][release.platform_key] = {{"url", release.url.value_or(server.file_url(release.file))},
                                       {"signature", server.fixtures().signature(sig)}};
  std::string text = m.dump();
  // Spliced in as raw text before the closing brace, so even a value that is not valid JSON
  // reaches the client unchanged. The leading comma fits because members always precede it.
  if (!release.mandatory_json.empty()) text.insert(text.size() - 1, ",\"mandatory\":" + release.mandatory_json);
  return text;
}

}  // namespace morvane::vendor

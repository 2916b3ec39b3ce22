// One check against the vendor service and what it does to the slots.
#include "updates/http_failure.h"
#include "updates/manifest.h"
#include "updates/update_endpoint.h"
#include "updates/updater.h"

#include "core/fatal.h"
#include "platform/thread.h"

namespace morvane {

namespace {

constexpr const char* kNotHttps = "The configured updater endpoint must use a secure protocol like `https`.";

}  // namespace

// The returned runner gives each task a detached thread of its own. A failed spawn is fatal
// because check_for_update has by then set download_running_, and only download_update, run by the
// task, clears it.
TaskRunner thread_task_runner() {
  return [](std::function<void()> task) {
    if (auto r = platform::spawn_detached(std::move(task)); !r)
      fatal("failed to spawn an update task thread: " + r.error(),
            "«Морвейн» будет закрыт: не удалось запустить проверку обновлений.");
  };
}

Updater::Updater(UpdaterConfig config, TaskRunner runner) : config_(std::move(config)), runner_(std::move(runner)) {}

// The request and the reading of the answer; errors come back whole.
std::expected<std::optional<FoundUpdate>, std::string> Updater::fetch_release(const std::string& endpoint) {
  auto parsed = platform::parse_url(endpoint);
  if (!parsed) return std::unexpected(parsed.error());
  if (parsed->scheme() != "https") return std::unexpected(kNotHttps);
  auto current = parse_semver(config_.current_version);
  if (!current) return std::unexpected(current.error());
  auto url = platform::parse_url(fill_update_endpoint(parsed->text(), config_.current_version));
  if (!url) return std::unexpected(url.error());

  platform::HttpRequest request;
  request.headers = {{"X-App-Name", "morvane"},
                     {"X-App-Version", config_.current_version},
                     {"Accept", "application/json"},
                     {"User-Agent", "morvane-updater/" + config_.current_version}};
  request.timeout = config_.check_timeout;
  // The deadline is a point on the monotonic clock, not a length of time like the timeout, so it
  // is worked out just before the request starts.
  request.deadline = platform::mono_now() + config_.check_deadline;
  request.trust_anchor = config_.trust_anchor;
  request.body_limit = config_.manifest_limit;
  request.success_only = true;

  int status = 0;
  std::string body;
  platform::HttpHandlers handlers;
  handlers.on_head = [&](const platform::HttpHead& head) {
    status = head.status;
    // Returning false ends the transfer early, which can come back as an error with the stage
    // stopped; the test after http_get accepts that as a normal end.
    return status != 204;  // no body to read
  };
  handlers.on_chunk = [&](std::string_view chunk) {
    body.append(chunk);
    return true;
  };
  auto done = platform::http_get(*url, request, handlers);
  // Status 204 means there is no release. Any other failure, even one that follows a 204 head,
  // goes on to the next line and is reported as an error.
  if (status == 204 && (done || done.error().stage == platform::HttpStage::stopped))
    return std::optional<FoundUpdate>();
  if (!done) return std::unexpected(check_failure_text(done.error(), config_.manifest_limit));
  auto release = read_release_manifest(body, *current);
  if (!release) return std::unexpected(kCheckPrefix + release.error());
  return release;
}

// A failed check returns its error without touching either slot or calling publish. An empty
// answer clears both slots and publishes nullopt, so a file downloaded earlier is no longer on
// offer.
std::expected<std::optional<UpdateInfo>, std::string> Updater::check_for_update(const std::shared_ptr<Core>& core,
                                                                                const Publish& publish) {
  auto done = [&](std::optional<UpdateInfo> result) {
    if (publish) publish(result);
    return result;
  };
  auto release = fetch_release(update_endpoint_text(config_.endpoint));
  if (!release) return std::unexpected(release.error());
  if (!*release) {
    store(downloaded_, std::nullopt);
    store(offered_, std::nullopt);
    return done(std::nullopt);
  }
  FoundUpdate found = std::move(**release);
  bool already = false;
  {
    std::lock_guard lock(downloaded_.mutex);
    // Both versions are in the canonical form that read_release_manifest writes, so comparing the
    // text is enough: an announced "v1.4.0" matches a stored "1.4.0".
    already = downloaded_.value && downloaded_.value->update.version == found.version;
  }
  UpdateInfo info;
  info.version = found.version;
  info.notes = found.notes;
  info.mandatory = found.mandatory;
  if (already) {
    info.ready = true;
    info.phase = "ready";
    return done(info);
  }
  info.phase = "downloading";
  store(downloaded_, std::nullopt);
  store(offered_, std::move(found));
  // Publishing comes before the task starts. In the other order a quick download could report
  // "ready" first and then be overwritten by this "downloading".
  done(info);
  // exchange sets the flag and returns its old value in one step, so two checks running at once
  // cannot both start a task.
  if (!download_running_.exchange(true)) {
    // The task keeps the updater alive when it is shared (as the program's is).
    runner_([self = weak_from_this().lock(), me = this, core, info] { me->download_update(core, info); });
  }
  return info;
}

// download_update takes the offer out of this slot while it works and stores it back if the
// download or the saving fails.
std::optional<std::string> Updater::offered_version() const {
  std::lock_guard lock(offered_.mutex);
  return offered_.value ? std::optional(offered_.value->version) : std::nullopt;
}

std::optional<std::string> Updater::downloaded_version() const {
  std::lock_guard lock(downloaded_.mutex);
  return downloaded_.value ? std::optional(downloaded_.value->update.version) : std::nullopt;
}

std::optional<std::string> Updater::downloaded_path() const {
  std::lock_guard lock(downloaded_.mutex);
  return downloaded_.value ? std::optional(downloaded_.value->path) : std::nullopt;
}

}  // namespace morvane

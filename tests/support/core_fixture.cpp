/*
 * Joins a Core to the receiving end of its print channel and to a headless shell, so a test can
 * read back rows, queued jobs, events and statuses. make_test_core has to run before rows,
 * take_jobs and status_of, which dereference core_ or print_rx_ unchecked.
 */
#include "support/core_fixture.h"

namespace morvane::testing {

void CoreFixture::make_test_core(Settings settings, SqliteHandle stats, std::shared_ptr<WbDatabase> wb) {
  auto [tx, rx] = Channel<PrintJob>::create();
  print_rx_.emplace(std::move(rx));
  CoreInit init;
  init.settings = std::move(settings);
  init.wb = std::move(wb);
  init.stats = std::move(stats);
  init.print_tx = std::move(tx);
  core_ = make_core(std::move(init));
  app_ = std::make_shared<shell::HeadlessShell>();
  // Attached before the shell is handed to Core, so nothing Core sends through it goes unrecorded.
  events_.attach(*app_);
  core_->app.set(app_);
}

std::vector<StatsRow> CoreFixture::rows() const { return read_stats_rows(*core_); }

std::vector<PrintJob> CoreFixture::take_jobs() { return take_queued_jobs(*core_, *print_rx_, jobs_taken_); }

std::vector<std::string> CoreFixture::event_names() const { return events_.names(); }

std::vector<nlohmann::json> CoreFixture::events_named(std::string_view name) const {
  std::vector<nlohmann::json> out;
  for (const auto& e : events_.all())
    if (e.name == name) out.push_back(e.payload);
  return out;
}

// Copies the entry under the status lock; nullopt when the marketplace has none.
std::optional<MarketplaceStatus> CoreFixture::status_of(std::string_view marketplace) const {
  std::lock_guard lock(core_->status.mutex);
  auto it = core_->status.value.find(std::string(marketplace));
  if (it == core_->status.value.end()) return std::nullopt;
  return it->second;
}

}  // namespace morvane::testing

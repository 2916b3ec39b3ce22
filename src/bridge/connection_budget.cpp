/*
 * Keeps the list of open connections and chooses which to end when a share or the whole pool is
 * full. Ending only sets the slot's flag; the connection's own thread sees it while waiting to
 * read, and its slot leaves the list when that thread calls close(). end_oldest() and count() take
 * no lock themselves and need mutex_ held by their caller.
 */
#include "bridge/connection_budget.h"

#include <algorithm>

namespace morvane::bridge {

std::shared_ptr<ConnectionSlot> ConnectionBudget::open() {
  auto slot = std::make_shared<ConnectionSlot>();
  std::lock_guard lock(mutex_);
  slot->since = ++clock_;
  if (ending_) slot->end = true;
  slots_.push_back(slot);
  // With a share of 8, the ninth live anonymous connection ends the oldest of the others; the new
  // one is spared.
  if (count(ConnectionKind::anonymous) > shares_.anonymous)
    end_oldest([](const ConnectionSlot& s) { return s.kind == ConnectionKind::anonymous; }, slot.get());
  return slot;
}

void ConnectionBudget::classify(ConnectionSlot& slot, ConnectionKind kind) {
  std::lock_guard lock(mutex_);
  // Showing the same kind again does not make the connection younger.
  if (slot.kind == kind) return;
  slot.kind = kind;
  slot.since = ++clock_;
  if (kind == ConnectionKind::stream && count(ConnectionKind::stream) > shares_.streams)
    end_oldest([](const ConnectionSlot& s) { return s.kind == ConnectionKind::stream; }, &slot);
}

void ConnectionBudget::set_idle(ConnectionSlot& slot, bool idle) {
  std::lock_guard lock(mutex_);
  slot.idle = idle;
  // Age counts from the last change, so among idle connections the one that has waited longest is
  // the oldest.
  slot.since = ++clock_;
}

void ConnectionBudget::make_room() {
  std::lock_guard lock(mutex_);
  if (end_oldest([](const ConnectionSlot& s) { return s.idle; }, nullptr)) return;
  end_oldest([](const ConnectionSlot& s) { return s.kind == ConnectionKind::anonymous; }, nullptr);
}

void ConnectionBudget::close(const std::shared_ptr<ConnectionSlot>& slot) {
  std::lock_guard lock(mutex_);
  std::erase(slots_, slot);
}

void ConnectionBudget::end_all() {
  std::lock_guard lock(mutex_);
  ending_ = true;
  for (auto& s : slots_) s->end = true;
}

std::size_t ConnectionBudget::open_count() const {
  std::lock_guard lock(mutex_);
  return slots_.size();
}

// Slots already told to end are passed over, so a repeated call picks another one. Each `since`
// comes from ++clock_ under the lock, so two slots do not tie.
template <class Pick>
bool ConnectionBudget::end_oldest(const Pick& pick, const ConnectionSlot* spare) {
  ConnectionSlot* oldest = nullptr;
  for (auto& s : slots_)
    if (s.get() != spare && !s->end.load() && pick(*s) && (!oldest || s->since < oldest->since)) oldest = s.get();
  if (oldest) oldest->end = true;
  return oldest != nullptr;
}

// An ended connection gives up its share at once, though its thread may still be finishing.
std::size_t ConnectionBudget::count(ConnectionKind kind) const {
  return static_cast<std::size_t>(
      std::ranges::count_if(slots_, [kind](const auto& s) { return s->kind == kind && !s->end.load(); }));
}

}  // namespace morvane::bridge

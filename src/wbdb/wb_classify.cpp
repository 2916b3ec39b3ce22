/*
 * Decides one request per pass, with classify_request as the entry. It finds the goods row, reads
 * its cell number and goes on only when the same item and cell were seen in the previous pass. The
 * row then becomes Evidence, decide picks an outcome with its reason, and details_line records
 * both. A print ends the request at once, while the other outcomes go through settle and need
 * further passes. What must survive between passes (seen_row, pending, settle_deadline) is kept in
 * the request itself.
 */
#include "wbdb/wb_classify.h"

#include <algorithm>
#include <cmath>

#include "text/white_space.h"
#include "wbdb/number_text.h"

namespace morvane {

namespace {

constexpr const char* kNoCellYet = "WB не успел присвоить ячейку";

bool listed(const std::vector<std::string>& codes, const std::string& code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

bool in_set(const CodeSet& set, const std::string& key) { return !set.empty() && set.count(key) > 0; }

// The amount of an age without the final word: "30 с", "2 мин", ...
std::string age_amount(double x) {
  // Each unit lasts until 1.5 of the next one, so 89 s stays "89 с", while 90 s gives m = 1.5 and
  // rounds to "2 мин". Likewise 90 minutes become "2 ч" and 2160 minutes (36 hours) "2 дн.".
  double m = x / 60.0;
  if (m < 1.5) return round0_text(x) + " с";
  if (m < 90.0) return round0_text(m) + " мин";
  if (m < 2160.0) return round0_text(m / 60.0) + " ч";
  return round0_text(m / 1440.0) + " дн.";
}

// The acceptance evidence of a row seen twice in a row.
struct Evidence {
  std::optional<double> age;           // seconds since the mark
  std::optional<double> max_distance;  // seconds the mark lies after the previous maximum
  bool in_window = false;
  bool newer = false;
  bool issue = false;
  bool returned = false;
};

Evidence evidence_of(const WbGoodsRow& w, const WbLookupRequest& r, const LookupSnapshot& snap,
                     const ClassifyInputs& in) {
  Evidence e;
  if (w.acceptance) {
    e.age = ms_difference_seconds(in.now_utc_ms, *w.acceptance);
    // A mark up to 900 s ahead of this computer's clock still counts as fresh: with a window of
    // 120, ages -600 and 120 are inside, -901 and 121 are not.
    e.in_window = *e.age >= -900.0 && *e.age <= in.acceptance_window;
  }
  // Without a previous maximum nothing can be called newer, and a mark equal to the maximum is not
  // newer either.
  if (w.acceptance && r.previous_max) {
    e.newer = *w.acceptance > *r.previous_max;
    e.max_distance = ms_difference_seconds(*w.acceptance, *r.previous_max);
  }
  e.issue = in_set(snap.try_on_items, w.item_uid) ||
            (!w.buyer_sid.empty() && in_set(snap.try_on_buyers, w.buyer_sid));
  // An empty status is no evidence of a return; any other text than GOODS_READY is.
  e.returned = in_set(snap.returned_items, w.item_uid) ||
               (!w.status.empty() && w.status != "GOODS_READY");
  return e;
}

enum class Outcome { print, skip, reaccept };

struct Decision {
  Outcome outcome;
  const char* reason;
};

// The first match wins, so the order is the rule: signs of acceptance come before issue and
// return, and an item on try-on still prints while its mark is in the window. When the signs could
// not be read, their absence proves nothing, so the scan is skipped and not taken for a
// re-acceptance.
Decision decide(const WbLookupRequest& r, const Evidence& e, const LookupSnapshot& snap,
                const ClassifyInputs& in) {
  if (!in.acceptance_only) return {Outcome::print, "фильтр приёмки выключен"};
  if (!in.has_acceptance_column) return {Outcome::print, "в базе WB нет отметки приёмки"};
  if (r.pending) return {Outcome::print, "идёт приёмка"};
  if (e.in_window) return {Outcome::print, "приёмка"};
  if (e.newer) return {Outcome::print, "приёмка, отметка новее прежних"};
  if (e.issue) return {Outcome::skip, "Выдача клиенту"};
  if (e.returned) return {Outcome::skip, "Возврат товара"};
  if (!in.reaccept_print || !snap.signs_read) return {Outcome::skip, "Скан вне приёмки"};
  return {Outcome::reaccept, "повторная приёмка"};
}

std::string details_line(std::int64_t n, const char* reason, const WbGoodsRow& w, const Evidence& e,
                         bool signs_read) {
  std::string d = "яч." + std::to_string(n) + " · " + reason + " · статус ";
  d += w.status.empty() ? std::string("—") : w.status;
  d += " · отметка ";
  d += e.age ? round0_text(*e.age) + " с назад" : std::string("нет");
  d += " · ";
  d += e.max_distance ? "прежний максимум " + round0_signed_text(*e.max_distance) + " с"
                      : std::string("прежний максимум неизвестен");
  d += " · ";
  d += e.issue ? "клиент на примерке" : e.returned ? "возврат" : "выдачи и возврата нет";
  if (!signs_read) d += " (признаки выдачи не прочитаны)";
  return d;
}

// A non-printing outcome waits for the settle time before it ends the request.
void settle(WbLookupRequest& r, Outcome outcome, std::int64_t n, const ClassifyInputs& in) {
  // The first call only starts the wait, so ending here takes at least one later pass. The
  // deadline is not moved when the outcome or the row changes: set at 10.0 s with 1200 ms, it
  // stays 11.2 s, and a pass that decides to print before then still wins.
  if (!r.settle_deadline) {
    r.settle_deadline = in.now + in.settle;
    return;
  }
  if (in.now < *r.settle_deadline) return;
  if (outcome == Outcome::reaccept) {
    // An earlier pass may have chosen skip and set its flag, so the flag is cleared here.
    r.cell_to_print = std::to_string(n);
    r.skip = false;
    r.reaccept = true;
  }
  r.done = true;
}

}  // namespace

std::int64_t cell_number(const std::optional<std::string>& cell) {
  if (!cell) return 0;
  // "12.9" gives 12, and "nan" or unreadable text gives 0; negative numbers pass through, so
  // callers test for less than 1.
  auto v = parse_float_text(trim_white_space(*cell));
  return v ? truncate_to_i64(*v) : 0;
}

std::string relative_age_text(double age) {
  if (age < 0) return "по часам этого компьютера на " + age_amount(-age) + " вперёд";
  return age_amount(age) + " назад";
}

void classify_request(const std::string& code, WbLookupRequest& r, const LookupSnapshot& snap,
                      const ClassifyInputs& in) {
  bool pending_now = listed(snap.pending_codes, code);
  // Set and never reset here, so a code once seen pending still prints as an acceptance after
  // later snapshots stop listing it.
  if (pending_now) r.pending = true;

  auto found = snap.rows.find(code);
  if (found == snap.rows.end()) {
    // Forgetting the row makes the two agreeing passes consecutive ones: a row that vanishes and
    // returns must be seen twice again.
    r.seen_row.reset();
    if (pending_now) {
      r.reason = kNoCellYet;
    } else if (listed(snap.foreign_codes, code)) {
      r.reason = "Товар не относится к этому ПВЗ";
      r.done = true;
    }
    return;
  }
  const WbGoodsRow& w = found->second;

  std::int64_t n = cell_number(w.cell);
  if (n < 1) {
    r.seen_row.reset();
    r.reason = kNoCellYet;
    return;
  }
  WbSeenRow seen{w.item_uid, n};
  // Only the item and cell are compared; a changed mark or status does not restart the wait, and
  // the current row's values are used.
  if (r.seen_row != seen) {
    // WB may still be writing the row: decide only when a later pass agrees.
    r.seen_row = std::move(seen);
    return;
  }

  Evidence e = evidence_of(w, r, snap, in);
  Decision d = decide(r, e, snap, in);
  r.details = details_line(n, d.reason, w, e, snap.signs_read);

  switch (d.outcome) {
    case Outcome::print:
      r.cell_to_print = std::to_string(n);
      r.done = true;
      return;
    case Outcome::skip:
      // These fields are filled before settling ends, so a request that finish_lookups closes at
      // its own deadline already carries the skip and its reason.
      r.reason = d.reason;
      r.skip = true;
      r.cell = std::to_string(n);
      r.mark = e.age ? "товар принят " + relative_age_text(*e.age) : std::string();
      settle(r, Outcome::skip, n, in);
      return;
    case Outcome::reaccept:
      settle(r, Outcome::reaccept, n, in);
      return;
  }
}

}  // namespace morvane

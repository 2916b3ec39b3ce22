// A figure and the floor it is held against, measured in the same run: each
// round takes one of each back to back, the order turning every round, so
// whatever the machine does at that moment falls on both alike. The ratio is
// taken per round, never of medians taken apart; a round whose floor came out
// above its figure is counted and printed, not hidden.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace morvane::bench {

// Milliseconds that `f` took.
template <class F>
double time_ms(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The value at fraction `q` (0 to 1) of the sorted values; 0 for none.
inline double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// The mean of `n` timings by `one` (a negative one failed: then -1), each
// kept in `each` when given. A round of a few calls instead of one keeps a
// single preempted call from deciding the round's ratio.
template <class One>
double mean_of(int n, One&& one, std::vector<double>* each = nullptr) {
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const double t = one();
    if (t < 0) return -1;
    if (each) each->push_back(t);
    sum += t;
  }
  return sum / n;
}

class Interleaved {
 public:
  // One round of two timings (any one unit; a negative one failed): the
  // floor first in every other round. False when either failed.
  template <class Figure, class Floor>
  bool round(Figure&& figure, Floor&& floor) {
    double a = 0, b = 0;
    if (floor_first()) {
      b = floor();
      a = figure();
    } else {
      a = figure();
      b = floor();
    }
    if (a < 0 || b < 0) return false;
    add(a, b);
    return true;
  }

  // Whether the next round takes its floor first, for a caller that times
  // the round itself and then adds it.
  bool floor_first() const { return figures_.size() % 2 == 1; }
  void add(double figure, double floor) {
    figures_.push_back(figure);
    floors_.push_back(floor);
  }

  std::size_t rounds() const { return figures_.size(); }
  const std::vector<double>& figures() const { return figures_; }
  const std::vector<double>& floors() const { return floors_; }
  double figure_median() const { return quantile(figures_, 0.5); }
  double floor_median() const { return quantile(floors_, 0.5); }
  // figure / floor of each round.
  std::vector<double> ratios() const {
    std::vector<double> r;
    for (std::size_t i = 0; i < figures_.size(); ++i) r.push_back(floors_[i] > 0 ? figures_[i] / floors_[i] : 0);
    return r;
  }

  // "per round 1.84x (1.52x to 2.10x)", and how many rounds had the floor
  // above the figure when any did.
  std::string ratio_text() const {
    const auto r = ratios();
    if (r.empty()) return "no rounds";
    const auto [lo, hi] = std::minmax_element(r.begin(), r.end());
    char buf[160];
    std::snprintf(buf, sizeof buf, "per round %.2fx (%.2fx to %.2fx)", quantile(r, 0.5), *lo, *hi);
    std::string out = buf;
    const auto above = std::count_if(r.begin(), r.end(), [](double x) { return x < 1; });
    if (above > 0) {
      std::snprintf(buf, sizeof buf, "; floor above the figure in %td of %zu rounds", above, r.size());
      out += buf;
    }
    return out;
  }

  // "median 12.3 ms, floor 6.7 ms, per round 1.84x (…)" in `unit` with
  // `digits` decimals.
  std::string summary(const char* unit, int digits = 1) const {
    char buf[160];
    std::snprintf(buf, sizeof buf, "median %.*f %s, floor %.*f %s, ", digits, figure_median(), unit, digits,
                  floor_median(), unit);
    return buf + ratio_text();
  }

 private:
  std::vector<double> figures_, floors_;
};

}  // namespace morvane::bench

// The decision log scan_decisions.log in the data folder: one line per WB
// lookup outcome and per decoded corner-QR code, "%Y-%m-%d %H:%M:%S", a tab,
// the entry. Past 1,000,000 bytes the file becomes scan_decisions.log.old
// (one older generation kept).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace morvane {

inline constexpr std::uint64_t kDecisionLogLimit = 1'000'000;

// Appends one line; never fails from the caller's view. A CR or LF inside the
// entry becomes a space so that an entry is always exactly one line. A log
// that another program holds is waited for a few seconds (the file layer's
// tries); a line that still meets it held is kept in memory, in order, and
// written before the next line once the log is free. For a minute after such
// a hold each line is tried once only, so that a log kept open in a program
// that locks it (a spreadsheet) does not hold up every scan.
void decision_log(std::string_view entry);

// How long a held log makes it try only once.
inline constexpr std::chrono::seconds kDecisionLogHeldPause{60};
// The most bytes of lines kept for a held log; past it the oldest go.
inline constexpr std::size_t kDecisionLogWaitingLimit = 256 * 1024;

// The two files, in the data folder.
std::string decision_log_path();
std::string decision_log_old_path();

// "…" + the last four characters of the code (all when shorter), the form in
// which codes appear on the status line.
std::string code_tail(std::string_view code);
// code_tail + " (" + number of characters + " зн.)": a code in the decision log.
std::string short_code(std::string_view code);

}  // namespace morvane

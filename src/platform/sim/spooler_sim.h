// The simulated Windows print spooler behind platform/spooler.h.
//
// Printers: spooler/printers.json under the platform folder, read at every
// EnumPrintersW and OpenPrinterW, so a test or a person changes the world by
// rewriting the file (tools/spooler does it from the command line):
//
//   {
//     "printers": [
//       {
//         "name": "Label 58",          any Unicode text; or "name_utf16": [code units]
//                                      (which may hold lone surrogates)
//         "connection": false,         true: a connection to a shared printer
//         "server": "\\\\srv",         the server of a connection
//         "dpi": 203,                  or "dpi_x" and "dpi_y"
//         "paper": "custom",           "custom": the driver honours any paper size
//                                      within "min_mm" .. "max_mm" (clamped to
//                                      them); "fixed": it keeps "fixed_mm"
//         "min_mm": [10, 10], "max_mm": [120, 1000], "fixed_mm": [210, 297],
//         "default_mm": [58, 40],      the paper of the driver's current record
//         "margins_mm": [0, 0, 0, 0],  unprintable edges: left, top, right, bottom
//         "driver_extra": 32,          private bytes after the public DEVMODE
//         "devmode_size": 100,         answer of DocumentPropertiesW mode 0
//                                      instead of the real size
//         "caps": {"LOGPIXELSX": 0},   GetDeviceCaps answers to force
//         "fail": ["EndPage"]          calls that fail: OpenPrinterW, ClosePrinter,
//                                      DocumentPropertiesW (mode 0),
//                                      DocumentPropertiesW:out (reading the record),
//                                      DocumentPropertiesW:in (merging a record),
//                                      CreateDCW, StartDocW, StartPage,
//                                      SetStretchBltMode, StretchDIBits, EndPage,
//                                      EndDoc, AbortDoc, DeleteDC
//       }
//     ],
//     "enum_fail": false,              EnumPrintersW with a buffer fails
//     "add_after_size_query": {...}    a printer that appears (is written into
//                                      the file) right after the next sizing call
//   }
//
// Defaults: local, 203 dpi, custom paper 10..1000 mm, default 58 × 40 mm,
// no margins, 16 private bytes, nothing fails.
//
// Printed documents: spooler/jobs/N/ (N = 1, 2, ...) with job.json
//   {"printer", "document", "devmode": {dmFields, dmOrientation, dmPaperSize,
//    dmPaperWidth, dmPaperLength, dmCopies}, "page_px": [w, h], "pages",
//    "status": "printing" | "completed" | "aborted"}
// and page-K.png (8-bit greyscale, the whole physical page at the printer's
// resolution, white where nothing was drawn), made only from what
// StretchDIBits handed the device, scaled nearest-neighbour as COLORONCOLOR
// does and clipped to the printable area.
//
// Handles and device contexts are counted per process so that tests see
// whether any leaks.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace morvane::platform::sim {

// The path of printers.json and of the jobs folder.
std::string spooler_printers_path();
std::string spooler_jobs_dir();

// printers.json as a value ({"printers": []} when missing or unreadable).
nlohmann::json spooler_read_config();
// While a gate is set, every EnumPrintersW call runs it once it has read
// printers.json (for tests: an enumeration held for as long as they need).
void spooler_set_enum_gate(std::function<void()> gate);
// Whether printers.json is missing or readable as the simulation reads it
// (the error names the file and what is wrong with it).
std::expected<void, std::string> spooler_check_config();
// Writes printers.json (replacing it).
std::expected<void, std::string> spooler_write_config(const nlohmann::json& config);
// Appends one printer description to printers.json; a file that
// spooler_check_config refuses stays as it is.
std::expected<void, std::string> spooler_add_printer(const nlohmann::json& printer);

// Printer handles and device contexts open right now in this process.
int spooler_open_printer_handles();
int spooler_open_device_contexts();

// One printed document as left in spooler/jobs/N.
struct SpoolerJob {
  int number = 0;
  nlohmann::json info;  // job.json
  std::vector<std::string> pages;  // paths of page-1.png, page-2.png, ...
  // Why job.json could not be read (missing while the document is still
  // being written, half-written, not an object); empty when it was read.
  std::string problem;
};
// Every document, in job-number order.
std::vector<SpoolerJob> spooler_list_jobs();

// A greyscale picture as the simulated device writes it.
struct GrayImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // row by row from the top, 0 black, 255 white
};
std::expected<void, std::string> write_gray_png(const std::string& path, const GrayImage& image);
// Reads back a PNG written by write_gray_png (8-bit greyscale, not interlaced).
std::expected<GrayImage, std::string> read_gray_png(const std::string& path);

}  // namespace morvane::platform::sim

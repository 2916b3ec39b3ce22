// Simulation (platform/sim) of platform/spooler.h on the file contract.
// The simulated printer device context: documents, pages and the bitmap
// transfer, each page written out as the device received it.
#include <cstring>
#include <map>
#include <mutex>

#include "platform/fs.h"
#include "platform/sim/spooler_handles.h"
#include "platform/sim/spooler_sim.h"
#include "platform/spooler.h"
#include "platform/world.h"
#include "text/utf16.h"

namespace morvane::platform::sim {

namespace {

// Plays the printer driver's side of a print job. create_dc builds a context from a configured
// printer, start_doc takes a job folder, start_page opens a white grey-scale canvas,
// stretch_dib_bits draws on it and end_page writes it as a PNG; end_doc or abort_doc closes the
// job. The flags in_doc and in_page enforce this order, and a call out of turn fails without
// changing the context. job.json is rewritten as the job moves on. This mutex covers only the
// choice of job numbers.
std::mutex g_jobs_mutex;

// Takes the next free job number by creating its folder. The folder is
// listed once per jobs folder and process; later jobs start after the last
// number taken (mkdir still settles a race with another process).
int allocate_job(std::string& dir) {
  static std::map<std::string, int> last_taken;
  std::lock_guard lock(g_jobs_mutex);
  const std::string root = spooler_jobs_dir();
  auto known = last_taken.find(root);
  int n = 1;
  if (known != last_taken.end()) {
    n = known->second + 1;
  } else if (auto entries = list_dir(root)) {
    // A first guess from the number of entries: with three present the search starts at 4 and
    // moves up while the folder is already there.
    n = static_cast<int>(entries->size()) + 1;
  }
  for (;; ++n) {
    dir = root + "/" + std::to_string(n);
    auto made = create_private_dir(dir);
    // An error ends the search, while a folder that already exists only moves it on. Job numbers
    // start at 1, so 0 is free to mean failure.
    if (!made) return 0;
    if (*made) {
      last_taken[root] = n;
      return n;
    }
  }
}

nlohmann::json devmode_json(const std::vector<std::uint8_t>& record) {
  DevMode dm;
  // Copies only the fixed part; the record may be longer, but must hold at least sizeof(DevMode)
  // bytes.
  std::memcpy(&dm, record.data(), sizeof dm);
  return {{"dmFields", dm.dmFields},         {"dmOrientation", dm.dmOrientation},
          {"dmPaperSize", dm.dmPaperSize},   {"dmPaperWidth", dm.dmPaperWidth},
          {"dmPaperLength", dm.dmPaperLength}, {"dmCopies", dm.dmCopies}};
}

std::uint8_t luma(std::uint32_t bgrx) {
  const std::uint32_t b = bgrx & 0xFF, g = (bgrx >> 8) & 0xFF, r = (bgrx >> 16) & 0xFF;
  // The weights add up to 1000 and the 500 rounds to nearest: white stays 255 and pure red gives
  // 76. The top byte of the pixel is ignored.
  return static_cast<std::uint8_t>((r * 299 + g * 587 + b * 114 + 500) / 1000);
}

// A value under "caps" in the printer's entry replaces the computed one, so a test can make the
// device report whatever it likes.
int forced(const DeviceObject& d, const char* name, int value) {
  auto it = d.printer.caps.find(name);
  return it == d.printer.caps.end() ? value : it->second;
}

}  // namespace

// The printable size is the page less both margins: 812 px wide with 2 mm (16 px at 203 dpi) on
// each side gives HORZRES 780. A forced offset does not alter the computed HORZRES or VERTRES, as
// those use the margins themselves.
int device_caps(const DeviceObject& d, int index) {
  const SimPrinter& p = d.printer;
  const int off_x = mm_to_px(p.margin_l, p.dpi_x), off_y = mm_to_px(p.margin_t, p.dpi_y);
  const int right = mm_to_px(p.margin_r, p.dpi_x), bottom = mm_to_px(p.margin_b, p.dpi_y);
  switch (index) {
    case kLogPixelsX: return forced(d, "LOGPIXELSX", p.dpi_x);
    case kLogPixelsY: return forced(d, "LOGPIXELSY", p.dpi_y);
    case kPhysicalWidth: return forced(d, "PHYSICALWIDTH", d.page.width_px);
    case kPhysicalHeight: return forced(d, "PHYSICALHEIGHT", d.page.height_px);
    case kPhysicalOffsetX: return forced(d, "PHYSICALOFFSETX", off_x);
    case kPhysicalOffsetY: return forced(d, "PHYSICALOFFSETY", off_y);
    case kHorzRes: return forced(d, "HORZRES", d.page.width_px - off_x - right);
    case kVertRes: return forced(d, "VERTRES", d.page.height_px - off_y - bottom);
    default: return 0;
  }
}

// Writes the whole state each time, so call it after the fields have changed. A failed write is
// ignored and does not fail the print call.
void write_job_info(const DeviceObject& d, const char* status) {
  nlohmann::json info = {{"printer", utf16_to_utf8(d.printer.name)},
                         {"document", d.document},
                         {"devmode", devmode_json(d.devmode)},
                         {"page_px", {d.page.width_px, d.page.height_px}},
                         {"pages", d.pages},
                         {"status", status}};
  // Written beside and moved over the last one (the file layer's replace,
  // which the C library's rename is not on Windows), so a reader of the jobs
  // folder (the tests, the spooler tool) never sees half a file while the
  // job goes on.
  (void)world_write_atomic(d.job_dir + "/job.json", info.dump(2) + "\n");
}

}  // namespace morvane::platform::sim

namespace morvane::platform {

using namespace sim;

namespace {

// Compares without regard to ASCII case; a null driver becomes an empty string and fails on
// length.
bool is_winspool(const char16_t* driver) {
  const std::u16string d = u16_from_ptr(driver);
  const std::u16string want = u"WINSPOOL";
  if (d.size() != want.size()) return false;
  for (std::size_t i = 0; i < d.size(); ++i) {
    const char16_t c = (d[i] >= u'a' && d[i] <= u'z') ? static_cast<char16_t>(d[i] - 32) : d[i];
    if (c != want[i]) return false;
  }
  return true;
}

// A usable context with a document (and, if asked, a page) in progress.
bool ready(DeviceObject* dc, bool need_page) {
  // The open check comes first so that dc is not dereferenced unless it is an open context.
  return device_is_open(dc) && dc->in_doc && (!need_page || dc->in_page);
}

// Drops the unfinished page but leaves the pages already written in the job folder.
void abandon(DeviceObject& d) {
  d.in_page = false;
  d.in_doc = false;
  d.canvas.clear();
  write_job_info(d, "aborted");
}

}  // namespace

DeviceContext create_dc(const char16_t* driver, const char16_t* device, const char16_t* output,
                        const DevMode* init) {
  if (!is_winspool(driver) || output != nullptr) return nullptr;
  auto printer = find_sim_printer(u16_from_ptr(device));
  if (!printer || printer->fails("CreateDCW")) return nullptr;
  std::vector<std::uint8_t> record = default_devmode(*printer);
  // The caller's settings are laid over the printer's defaults; if the merge is refused, nothing
  // has been allocated yet.
  if (init && !merge_devmode(*printer, record, *init)) return nullptr;
  DevMode dm;
  std::memcpy(&dm, record.data(), sizeof dm);
  auto* dc = new DeviceObject{};
  dc->printer = std::move(*printer);
  dc->devmode = std::move(record);
  // Page size is fixed here for the life of the context and follows the merged settings, not the
  // bare defaults.
  dc->page = page_geometry(dc->printer, dm);
  // Registered last, once every field is filled in, because device_is_open accepts it from then
  // on. The context lives until delete_dc.
  register_device(dc);
  return dc;
}

bool delete_dc(DeviceContext dc) {
  // Unregistering comes before any access to the object, so a handle that is not registered
  // answers false without being dereferenced.
  if (!unregister_device(dc)) return false;
  if (dc->in_doc) abandon(*dc);
  // Read before the delete because it lives in the object. A simulated DeleteDC failure changes
  // only the answer; the context is freed all the same.
  const bool refuse = dc->printer.fails("DeleteDC");
  delete dc;
  return !refuse;
}

int get_device_caps(DeviceContext dc, int index) {
  return device_is_open(dc) ? device_caps(*dc, index) : 0;
}

int start_doc(DeviceContext dc, const DocInfo* info) {
  // One document at a time, and cbSize must equal the structure's size exactly.
  if (!device_is_open(dc) || dc->in_doc || !info || info->cbSize != sizeof(DocInfo)) return -1;
  if (dc->printer.fails("StartDocW")) return -1;
  // Taken only after the checks above, so a refused StartDoc uses up no job number.
  const int job = allocate_job(dc->job_dir);
  if (job == 0) return -1;
  dc->job = job;
  dc->document = utf16_to_utf8(u16_from_ptr(info->lpszDocName));
  dc->pages = 0;
  dc->in_doc = true;
  write_job_info(*dc, "printing");
  return job;
}

int start_page(DeviceContext dc) {
  if (!ready(dc, false) || dc->in_page || dc->printer.fails("StartPage")) return -1;
  const auto w = static_cast<std::size_t>(std::max(dc->page.width_px, 0));
  const auto h = static_cast<std::size_t>(std::max(dc->page.height_px, 0));
  // 255 is white in the values luma produces, so areas never drawn on come out as blank paper.
  dc->canvas.assign(w * h, 255);
  dc->in_page = true;
  return 1;
}

int end_page(DeviceContext dc) {
  if (!ready(dc, true) || dc->printer.fails("EndPage")) return -1;
  GrayImage page{static_cast<std::uint32_t>(dc->page.width_px),
                 static_cast<std::uint32_t>(dc->page.height_px), std::move(dc->canvas)};
  // The buffer was moved into the page; clearing gives the vector a known state again.
  dc->canvas.clear();
  // The page is closed before the PNG is written. If that write fails, the document stays open and
  // the page is not counted, so the next page uses the same file number.
  dc->in_page = false;
  const std::string path = dc->job_dir + "/page-" + std::to_string(dc->pages + 1) + ".png";
  if (!write_gray_png(path, page)) return -1;
  ++dc->pages;
  write_job_info(*dc, "printing");
  return 1;
}

int end_doc(DeviceContext dc) {
  // Refused while a page is open; abort_doc, by contrast, is allowed then and discards the page.
  if (!ready(dc, false) || dc->in_page || dc->printer.fails("EndDoc")) return -1;
  dc->in_doc = false;
  write_job_info(*dc, "completed");
  return 1;
}

int abort_doc(DeviceContext dc) {
  if (!ready(dc, false) || dc->printer.fails("AbortDoc")) return -1;
  abandon(*dc);
  return 1;
}

int set_stretch_blt_mode(DeviceContext dc, int mode) {
  // 0 means failure; otherwise the answer is the mode that was set before.
  if (!device_is_open(dc) || mode < 1 || mode > 4 || dc->printer.fails("SetStretchBltMode"))
    return 0;
  const int previous = dc->stretch_mode;
  dc->stretch_mode = mode;
  return previous;
}

int stretch_dib_bits(DeviceContext dc, int x_dest, int y_dest, int dest_width, int dest_height,
                     int x_src, int y_src, int src_width, int src_height, const void* bits,
                     const BitmapInfoHeader* info, unsigned usage, std::uint32_t rop) {
  if (!ready(dc, true) || !bits || !info || dc->printer.fails("StretchDIBits")) return 0;
  // Only uncompressed 32-bit bitmaps are accepted. Their rows need no padding, which is why a
  // pixel can be found as row * bw + sx below.
  if (info->biSize != sizeof(BitmapInfoHeader) || info->biPlanes != 1 || info->biBitCount != 32 ||
      info->biCompression != kBiRgb || info->biWidth <= 0 || info->biHeight == 0)
    return 0;
  if (usage != kDibRgbColors || rop != kSrcCopy) return 0;
  if (dest_width <= 0 || dest_height <= 0 || src_width <= 0 || src_height <= 0) return 0;
  const long long bw = info->biWidth;
  // A negative height marks a top-down bitmap. It is widened before the sign changes, since the
  // lowest int has no positive counterpart in int.
  const long long bh = info->biHeight < 0 ? -static_cast<long long>(info->biHeight) : info->biHeight;
  // A source rectangle reaching outside the bitmap is refused, not clipped, unlike the
  // destination.
  if (x_src < 0 || y_src < 0 || x_src + src_width > bw || y_src + src_height > bh) return 0;
  const bool top_down = info->biHeight < 0;
  const auto* px = static_cast<const std::uint32_t*>(bits);

  // The destination is in device pixels from the printable area's origin;
  // the driver drops whatever falls outside that area.
  const int area_w = device_caps(*dc, kHorzRes), area_h = device_caps(*dc, kVertRes);
  const int off_x = device_caps(*dc, kPhysicalOffsetX), off_y = device_caps(*dc, kPhysicalOffsetY);
  for (int dy = 0; dy < dest_height; ++dy) {
    const int ay = y_dest + dy;
    const int py = ay + off_y;
    // Tested against both the printable area and the page, because forced caps can make the area
    // larger than the canvas or shift it.
    if (ay < 0 || ay >= area_h || py < 0 || py >= dc->page.height_px) continue;
    // Nearest source row (what COLORONCOLOR keeps when it deletes rows).
    const long long sy_rel = (2LL * dy + 1) * src_height / (2LL * dest_height);
    // For a bottom-up bitmap the source origin is its lower-left corner.
    const long long row = top_down ? y_src + sy_rel : bh - 1 - (y_src + sy_rel);
    for (int dx = 0; dx < dest_width; ++dx) {
      const int ax = x_dest + dx;
      const int pxl = ax + off_x;
      if (ax < 0 || ax >= area_w || pxl < 0 || pxl >= dc->page.width_px) continue;
      // Samples at the middle of each destination pixel: shrinking 4 columns to 2 takes columns 1
      // and 3, and widening 2 to 4 takes 0, 0, 1, 1. The offset stays below src_width.
      const long long sx = x_src + (2LL * dx + 1) * src_width / (2LL * dest_width);
      dc->canvas[static_cast<std::size_t>(py) * static_cast<std::size_t>(dc->page.width_px) +
                 static_cast<std::size_t>(pxl)] = luma(px[row * bw + sx]);
    }
  }
  // Success answers the source height even when every pixel fell outside the area; 0 is kept for
  // refusal.
  return src_height;
}

}  // namespace morvane::platform

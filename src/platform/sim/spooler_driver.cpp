// Simulation (platform/sim) of platform/spooler.h: no OS facility.
// The simulated printer driver: printer handles and DocumentPropertiesW.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/sim/spooler_handles.h"
#include "platform/sim/spooler_sim.h"
#include "platform/spooler.h"

namespace morvane::platform::sim {

namespace {

// The open printer handles or device contexts of the process, so a stale or
// foreign handle is recognised and the tests can count what is left open.
template <class T>
class OpenHandles {
 public:
  void add(T* h) {
    std::lock_guard lock(mutex_);
    open_.insert(h);
  }
  // erase reports how many entries it removed, so when one handle is closed twice, even from two
  // threads, the first caller gets true and the second false. The pointer is only looked up, not
  // followed.
  bool remove(T* h) {
    std::lock_guard lock(mutex_);
    return open_.erase(h) == 1;
  }
  bool contains(T* h) {
    std::lock_guard lock(mutex_);
    return open_.count(h) == 1;
  }
  int count() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(open_.size());
  }

 private:
  std::mutex mutex_;
  std::unordered_set<T*> open_;
};

OpenHandles<PrinterObject> g_printers;
OpenHandles<DeviceObject> g_devices;

// The driver's private bytes: a pattern the driver recognises again, so a
// record that lost them (copied as the bare 220-byte public part) is refused.
std::uint8_t private_byte(std::size_t i) { return static_cast<std::uint8_t>(0xA5 ^ (i * 37)); }

// Paper sizes in the record are tenths of a millimetre: 58 mm is stored as 580. Rounding keeps a
// product that lands just under a whole number from losing a tenth, and the 16-bit field ends at
// 3276.7 mm.
std::int16_t tenths(double mm) { return static_cast<std::int16_t>(std::lround(mm * 10)); }

void set_paper(DevMode& dm, double w, double h) {
  dm.dmPaperWidth = tenths(w);
  dm.dmPaperLength = tenths(h);
}

// The driver corrects the paper to what it can print.
void correct_paper(const SimPrinter& p, DevMode& dm) {
  // Fixed paper ignores whatever size the caller merged in. A 210 × 297 printer reports the A4
  // code, any other fixed size reports 256.
  if (!p.custom_paper) {
    dm.dmPaperSize = (p.fixed_w == 210 && p.fixed_h == 297) ? kDmPaperA4 : std::int16_t{256};
    set_paper(dm, p.fixed_w, p.fixed_h);
    return;
  }
  // The A4 code wins over width and length: a record with that code and 580 × 400 comes out as
  // 2100 × 2970, without the min and max limits being applied.
  if (dm.dmPaperSize == kDmPaperA4) {
    set_paper(dm, 210, 297);
    return;
  }
  // With a maximum width of 120 mm, a requested 1500 (150 mm) becomes 1200, and zero or negative
  // sizes rise to the minimum. std::clamp requires each minimum to be no larger than its maximum.
  const double w = std::clamp(dm.dmPaperWidth / 10.0, p.min_w, p.max_w);
  const double h = std::clamp(dm.dmPaperLength / 10.0, p.min_h, p.max_h);
  set_paper(dm, w, h);
}

}  // namespace

void register_printer(PrinterObject* p) { g_printers.add(p); }
bool unregister_printer(PrinterObject* p) { return g_printers.remove(p); }
bool printer_is_open(PrinterObject* p) { return g_printers.contains(p); }
void register_device(DeviceObject* d) { g_devices.add(d); }
bool unregister_device(DeviceObject* d) { return g_devices.remove(d); }
bool device_is_open(DeviceObject* d) { return g_devices.contains(d); }

int spooler_open_printer_handles() { return g_printers.count(); }
int spooler_open_device_contexts() { return g_devices.count(); }

std::vector<std::uint8_t> default_devmode(const SimPrinter& p) {
  std::vector<std::uint8_t> buffer(sizeof(DevMode) + p.driver_extra, 0);
  DevMode dm{};
  const std::size_t n = std::min<std::size_t>(p.name.size(), 31);
  std::copy_n(p.name.begin(), n, dm.dmDeviceName);
  dm.dmSpecVersion = 0x0401;
  dm.dmDriverVersion = 0x0100;
  dm.dmSize = sizeof(DevMode);
  dm.dmDriverExtra = p.driver_extra;
  dm.dmFields = kDmOrientation | kDmPaperSize | kDmPaperLength | kDmPaperWidth | kDmCopies;
  dm.dmOrientation = kDmOrientPortrait;
  dm.dmPaperSize = p.custom_paper ? std::int16_t{0} : kDmPaperA4;
  set_paper(dm, p.default_w, p.default_h);
  dm.dmScale = 100;
  dm.dmCopies = 1;
  dm.dmPrintQuality = static_cast<std::int16_t>(p.dpi_x);
  dm.dmYResolution = static_cast<std::int16_t>(p.dpi_y);
  std::memcpy(buffer.data(), &dm, sizeof dm);
  // The pattern starts right behind the public part and depends on the index, so merge_devmode can
  // check it byte by byte with the same function.
  for (std::size_t i = 0; i < p.driver_extra; ++i) buffer[sizeof dm + i] = private_byte(i);
  return buffer;
}

bool merge_devmode(const SimPrinter& p, std::vector<std::uint8_t>& base, const DevMode& in) {
  if (in.dmSize != sizeof(DevMode)) return false;
  if (in.dmDriverExtra != 0) {
    if (in.dmDriverExtra != p.driver_extra) return false;
    // The private bytes are read from behind the reference, so `in` must be the head of one block
    // of sizeof(DevMode) + dmDriverExtra bytes. A record that declares zero private bytes skips
    // this check.
    const auto* extra = reinterpret_cast<const std::uint8_t*>(&in) + sizeof(DevMode);
    for (std::size_t i = 0; i < in.dmDriverExtra; ++i)
      if (extra[i] != private_byte(i)) return false;
  }
  DevMode dm;
  std::memcpy(&dm, base.data(), sizeof dm);
  // A field is taken over only when its flag is set; otherwise the value in base stands. Copies
  // below 1 become 1.
  if (in.dmFields & kDmOrientation) dm.dmOrientation = in.dmOrientation;
  if (in.dmFields & kDmPaperSize) dm.dmPaperSize = in.dmPaperSize;
  if (in.dmFields & kDmPaperLength) dm.dmPaperLength = in.dmPaperLength;
  if (in.dmFields & kDmPaperWidth) dm.dmPaperWidth = in.dmPaperWidth;
  if (in.dmFields & kDmCopies) dm.dmCopies = std::max<std::int16_t>(in.dmCopies, 1);
  dm.dmFields |= in.dmFields & (kDmOrientation | kDmPaperSize | kDmPaperLength | kDmPaperWidth |
                                kDmCopies);
  if (dm.dmOrientation != 2) dm.dmOrientation = kDmOrientPortrait;
  // Runs after the fields are merged, because the merged paper code decides between A4 and
  // clamping. Only the public part is copied back, so the private bytes in base stay intact.
  correct_paper(p, dm);
  std::memcpy(base.data(), &dm, sizeof dm);
  return true;
}

PageGeometry page_geometry(const SimPrinter& p, const DevMode& dm) {
  double w = dm.dmPaperWidth / 10.0, h = dm.dmPaperLength / 10.0;
  // Width and length are stored for portrait, so landscape turns 58 × 40 mm into 40 × 58. Swapping
  // before the conversion lets each side use the resolution of the axis it ends up on.
  if (dm.dmOrientation == 2) std::swap(w, h);
  return PageGeometry{mm_to_px(w, p.dpi_x), mm_to_px(h, p.dpi_y)};
}

}  // namespace morvane::platform::sim

namespace morvane::platform {

using namespace sim;

bool open_printer(const char16_t* name, PrinterHandle* out) {
  if (!out) return false;
  *out = nullptr;
  auto printer = find_sim_printer(u16_from_ptr(name));
  if (!printer || printer->fails("OpenPrinterW")) return false;
  // The handle owns its own copy of the printer's settings, so rewriting printers.json later does
  // not change a handle that is already open.
  auto* object = new PrinterObject{std::move(*printer)};
  register_printer(object);
  *out = object;
  return true;
}

bool close_printer(PrinterHandle printer) {
  // The handle is taken out of the registry before it is followed, so a stale one is refused by
  // address alone. The failure setting must be read before the delete.
  if (!unregister_printer(printer)) return false;
  const bool refuse = printer->printer.fails("ClosePrinter");
  delete printer;  // the handle is gone even when the call reports failure
  return !refuse;
}

std::int32_t document_properties(PrinterHandle printer, const char16_t* device_name, DevMode* out,
                                 const DevMode* in, std::uint32_t mode) {
  (void)device_name;
  if (!printer_is_open(printer)) return -1;
  const SimPrinter& p = printer->printer;
  const auto size = static_cast<std::int32_t>(sizeof(DevMode) + p.driver_extra);
  if (mode == 0) {
    if (p.fails("DocumentPropertiesW")) return -1;
    // With the default 16 private bytes the real size is 220 + 16 = 236. A forced devmode_size
    // changes this answer only, not the number of bytes copied out below.
    return p.devmode_size.value_or(size);
  }
  const bool merging = (mode & kDmInBuffer) != 0;
  if (p.fails(merging ? "DocumentPropertiesW:in" : "DocumentPropertiesW:out")) return -1;
  // Each call starts from the driver's defaults, so nothing merged earlier carries over. Merging
  // in a separate buffer also lets `in` and `out` be the same record, and a refused merge leaves
  // `out` untouched.
  std::vector<std::uint8_t> record = default_devmode(p);
  if (merging && (!in || !merge_devmode(p, record, *in))) return -1;
  if (mode & kDmOutBuffer) {
    if (!out) return -1;
    std::memcpy(static_cast<void*>(out), record.data(), record.size());
  }
  return kIdOk;
}

}  // namespace morvane::platform

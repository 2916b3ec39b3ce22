// Test printers of platform/harness.h on Win32 under wine: a PPD written
// into the driver folder (GetPrinterDriverDirectoryW), AddPrinterDriverExW of
// wine's PostScript driver wineps.drv with that PPD as its data file, and
// AddPrinterW with the output file as the port; DeletePrinter and
// DeletePrinterDriverW take them away again.
#include <windows.h>
#include <winspool.h>

#include <array>
#include <atomic>
#include <charconv>
#include <functional>

#include "platform/harness.h"
#include "platform/process.h"
#include "platform/win32/os_error.h"
#include "platform/win32/wide.h"

namespace morvane::platform {

namespace {

// Points (1/72 inch) with two decimals, as the PPD states the paper.
std::string points(double mm) {
  std::array<char, 32> buf{};
  auto end = std::to_chars(buf.data(), buf.data() + buf.size(), mm * 72.0 / 25.4,
                           std::chars_format::fixed, 2);
  return std::string(buf.data(), end.ptr);
}

// One paper, its printable area and the resolution. wineps reads "203dpi"
// as 20 dpi: the resolution is written as X by Y.
std::string ppd_text(const TestPrinterPaper& s) {
  const std::string w = points(s.width_mm), h = points(s.height_mm);
  const std::string size = "\"<</PageSize[" + w + " " + h + "]/ImagingBBox null>>setpagedevice\"\n";
  const std::string area = points(s.margin_left_mm) + " " + points(s.margin_bottom_mm) + " " +
                           points(s.width_mm - s.margin_right_mm) + " " + points(s.height_mm - s.margin_top_mm);
  const std::string dpi = std::to_string(s.dpi);
  return "*PPD-Adobe: \"4.3\"\n"
         "*FormatVersion: \"4.3\"\n"
         "*FileVersion: \"1.0\"\n"
         "*LanguageVersion: English\n"
         "*LanguageEncoding: ISOLatin1\n"
         "*PCFileName: \"MORVANE.PPD\"\n"
         "*Manufacturer: \"Morvane\"\n"
         "*Product: \"(Morvane Test Label)\"\n"
         "*ModelName: \"Morvane Test Label\"\n"
         "*ShortNickName: \"Morvane Test Label\"\n"
         "*NickName: \"Morvane Test Label\"\n"
         "*PSVersion: \"(3010.000) 0\"\n"
         "*LanguageLevel: \"3\"\n"
         "*ColorDevice: False\n"
         "*DefaultColorSpace: Gray\n"
         "*FileSystem: False\n"
         "*Throughput: \"1\"\n"
         "*LandscapeOrientation: Plus90\n"
         "*TTRasterizer: Type42\n"
         "*OpenUI *PageSize/Media Size: PickOne\n"
         "*OrderDependency: 10 AnySetup *PageSize\n"
         "*DefaultPageSize: Label\n"
         "*PageSize Label/Label: " + size +
         "*CloseUI: *PageSize\n"
         "*OpenUI *PageRegion: PickOne\n"
         "*OrderDependency: 10 AnySetup *PageRegion\n"
         "*DefaultPageRegion: Label\n"
         "*PageRegion Label/Label: " + size +
         "*CloseUI: *PageRegion\n"
         "*DefaultImageableArea: Label\n"
         "*ImageableArea Label/Label: \"" + area + "\"\n"
         "*DefaultPaperDimension: Label\n"
         "*PaperDimension Label/Label: \"" + w + " " + h + "\"\n"
         "*DefaultResolution: " + dpi + "x" + dpi + "dpi\n";
}

OsResult<std::string> driver_dir() {
  std::array<wchar_t, MAX_PATH> dir{};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir.data()),
                                  static_cast<DWORD>(dir.size() * sizeof(wchar_t)), &needed))
    return std::unexpected(win32::last_os_error());
  return win32::narrow(dir.data());
}

// The printer of that name, if there is one, is deleted with its jobs.
void delete_printer(const std::wstring& name) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, &access)) return;
  DeletePrinter(h);
  ClosePrinter(h);
}

OsResult<void> add_driver(std::wstring driver, const std::string& ppd) {
  std::wstring data_file = win32::wide(ppd);
  DRIVER_INFO_3W info{};
  info.cVersion = 3;
  info.pName = driver.data();
  info.pDriverPath = const_cast<LPWSTR>(L"wineps.drv");
  info.pDataFile = data_file.data();
  info.pConfigFile = const_cast<LPWSTR>(L"wineps.drv");
  if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&info), APD_COPY_NEW_FILES))
    return std::unexpected(win32::last_os_error());
  return {};
}

// The port is the output file: wine writes each document into it, over what
// is there and without truncating it.
OsResult<void> add_printer(std::wstring name, std::wstring driver, const std::string& output) {
  std::wstring port = win32::wide(output);
  for (wchar_t& c : port)
    if (c == L'/') c = L'\\';
  PRINTER_INFO_2W p{};
  p.pPrinterName = name.data();
  p.pPortName = port.data();
  p.pDriverName = driver.data();
  p.pPrintProcessor = const_cast<LPWSTR>(L"WinPrint");
  p.pDatatype = const_cast<LPWSTR>(L"RAW");
  p.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&p));
  if (!h) return std::unexpected(win32::last_os_error());
  ClosePrinter(h);
  return {};
}

class WinePrinter final : public TestPrinter {
 public:
  WinePrinter(std::wstring name, std::wstring driver, std::string ppd)
      : name_(std::move(name)), driver_(std::move(driver)), ppd_(std::move(ppd)) {}
  // From now on the printer stays when the object goes.
  void keep() { kept_ = true; }
  ~WinePrinter() override {
    if (kept_) return;
    delete_printer(name_);
    DeletePrinterDriverW(nullptr, nullptr, driver_.data());
    (void)remove_file(ppd_);
  }

 private:
  std::wstring name_;
  std::wstring driver_;
  std::string ppd_;
  bool kept_ = false;
};

}  // namespace

OsResult<std::unique_ptr<TestPrinter>> install_test_printer(const TestPrinterPaper& paper_setup) {
  // One driver and PPD per printer: wineps keeps the PPD's one paper. A
  // lasting printer's are named after it, so the next install replaces them.
  static std::atomic<int> counter{0};
  const std::string id = paper_setup.lasting
                             ? "lasting-" + std::to_string(std::hash<std::string>{}(paper_setup.name))
                             : std::to_string(current_process_id()) + "-" + std::to_string(++counter);
  const std::wstring name = win32::wide(paper_setup.name);
  std::wstring driver = win32::wide("Morvane test driver " + id);
  delete_printer(name);
  if (paper_setup.lasting) DeletePrinterDriverW(nullptr, nullptr, driver.data());

  auto dir = driver_dir();
  if (!dir) return std::unexpected(dir.error());
  const std::string ppd = path_join(*dir, "morvane-test-" + id + ".ppd");
  if (auto written = write_file(ppd, ppd_text(paper_setup)); !written) return std::unexpected(written.error());
  auto printer = std::make_unique<WinePrinter>(name, driver, ppd);  // cleans up from here on
  if (auto added = add_driver(driver, ppd); !added) return std::unexpected(added.error());
  if (auto added = add_printer(name, driver, paper_setup.output); !added) return std::unexpected(added.error());
  if (paper_setup.lasting) printer->keep();
  return std::unique_ptr<TestPrinter>(std::move(printer));
}

}  // namespace morvane::platform

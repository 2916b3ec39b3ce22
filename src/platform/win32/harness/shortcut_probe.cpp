// win32/harness/shortcut_probe.h: CoCreateInstance(CLSID_ShellLink) on a thread in
// the apartment the shell's objects ask for; the target from the link's item
// list (SHGetPathFromIDListW), as the shell resolves it.
#include "platform/win32/harness/shortcut_probe.h"

#include <windows.h>

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include "platform/win32/os_error.h"
#include "platform/win32/wide.h"

namespace morvane::platform::win32 {

namespace {

template <class T>
struct Released {
  T* p = nullptr;
  ~Released() {
    if (p) p->Release();
  }
};

OsError com_error(HRESULT hr) { return os_error(static_cast<std::uint32_t>(HRESULT_CODE(hr))); }

}  // namespace

OsResult<Shortcut> read_shortcut(std::string_view path) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  auto read = [&]() -> OsResult<Shortcut> {
    Released<IShellLinkW> link;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link.p));
    if (FAILED(hr)) return std::unexpected(com_error(hr));
    Released<IPersistFile> file;
    hr = link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p));
    if (FAILED(hr)) return std::unexpected(com_error(hr));
    hr = file.p->Load(wide_path(path).c_str(), STGM_READ);
    if (FAILED(hr)) return std::unexpected(com_error(hr));
    wchar_t text[32768];
    Shortcut s;
    // The target from the item list, which keeps every name in UTF-16: the
    // path beside it is kept in the ANSI code page under wine, where a name
    // outside that code page comes back as question marks.
    PIDLIST_ABSOLUTE items = nullptr;
    if (SUCCEEDED(link.p->GetIDList(&items)) && items) {
      if (SHGetPathFromIDListW(items, text)) s.target = narrow(text);
      CoTaskMemFree(items);
    }
    if (s.target.empty() && SUCCEEDED(link.p->GetPath(text, 32768, nullptr, 0))) s.target = narrow(text);
    if (SUCCEEDED(link.p->GetArguments(text, 32768))) s.arguments = narrow(text);
    if (SUCCEEDED(link.p->GetWorkingDirectory(text, 32768))) s.working_dir = narrow(text);
    return s;
  };
  auto result = read();
  if (SUCCEEDED(com)) CoUninitialize();
  return result;
}

}  // namespace morvane::platform::win32

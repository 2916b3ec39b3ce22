// win32/harness/dialog_probe.h: EnumWindows for the process's dialog boxes,
// EnumChildWindows for what they show (WM_GETTEXT, which reaches another
// process's controls) and the button, PostMessageW of its click.
#include "platform/win32/harness/dialog_probe.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/wide.h"

namespace morvane::platform::win32 {

namespace {

// Presses a button in another process's dialog box, chosen by a text the dialog shows and the
// button's control id. press_dialog_button collects the process's visible dialogs, keeps to
// enabled ones whose title or visible controls contain the text, and posts the click to the
// button's parent. Texts are read by messages with a time limit, so a hung program delays the
// search but does not block it for good.
std::wstring class_of(HWND w) {
  wchar_t name[64] = {};
  const int n = GetClassNameW(w, name, 64);
  return std::wstring(name, static_cast<std::size_t>(n > 0 ? n : 0));
}

// The window's text without the "&" of its mnemonic; "" when it does not answer.
std::string shown_text(HWND w) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length) || length == 0) return "";
  // One more than the length, since WM_GETTEXT counts the terminator in the size it is given but
  // not in its answer: "&Save" needs 6, answers 5, and ends as "Save".
  std::wstring text(length + 1, L'\0');
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 2000,
                           &got))
    return "";
  text.resize(got);
  // Every "&" goes, a doubled one too, so the text searched for must be written without any.
  std::erase(text, L'&');
  return narrow(text);
}

struct Dialogs {
  DWORD process_id = 0;
  std::vector<HWND> found;
};

BOOL CALLBACK collect_dialog(HWND w, LPARAM arg) {
  auto* d = reinterpret_cast<Dialogs*>(arg);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == d->process_id && IsWindowVisible(w) && class_of(w) == L"#32770") d->found.push_back(w);
  return TRUE;
}

BOOL CALLBACK collect_child(HWND w, LPARAM arg) {
  reinterpret_cast<std::vector<HWND>*>(arg)->push_back(w);
  return TRUE;
}

// EnumChildWindows also walks the children of children, so controls nested in panels are included.
std::vector<HWND> descendants(HWND w) {
  std::vector<HWND> all;
  EnumChildWindows(w, collect_child, reinterpret_cast<LPARAM>(&all));
  return all;
}

// An empty `showing` is found in any text, even an empty one, and so matches every dialog.
bool shows(HWND dialog, std::string_view showing) {
  if (shown_text(dialog).find(showing) != std::string::npos) return true;
  for (HWND w : descendants(dialog))
    if (IsWindowVisible(w) && shown_text(w).find(showing) != std::string::npos) return true;
  return false;
}

}  // namespace

bool press_dialog_button(int process_id, std::string_view showing, int button_id) {
  Dialogs d{static_cast<DWORD>(process_id), {}};
  EnumWindows(collect_dialog, reinterpret_cast<LPARAM>(&d));
  for (HWND dialog : d.found) {
    // A dialog is disabled while a modal box it owns is open, and could not be clicked by a user
    // then.
    if (!IsWindowEnabled(dialog) || !shows(dialog, showing)) continue;
    for (HWND w : descendants(dialog)) {
      if (GetDlgCtrlID(w) != button_id || class_of(w) != L"Button" || !IsWindowVisible(w) || !IsWindowEnabled(w))
        continue;
      HWND parent = GetParent(w);
      // Posted, not sent: TRUE means the click is queued, not that the dialog has acted on it or
      // closed.
      return PostMessageW(parent, WM_COMMAND, MAKEWPARAM(button_id, BN_CLICKED), reinterpret_cast<LPARAM>(w)) != FALSE;
    }
  }
  return false;
}

}  // namespace morvane::platform::win32

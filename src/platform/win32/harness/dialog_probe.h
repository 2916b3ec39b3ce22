// What a user does to another program's dialog box (a setup program's wizard
// page, its message box): read what it shows and press one of its buttons.
// Built into the harness library (win32/harness/), which no product links.
#pragma once

#include <string_view>

namespace morvane::platform::win32 {

// Presses the button with control id `button_id` (IDOK = 1, IDCANCEL = 2)
// of a visible, enabled dialog box of the process (class "#32770") in which
// some window shows `showing` (its text with the "&" of mnemonics left out),
// as a click on it does: WM_COMMAND with BN_CLICKED to the button's parent.
// False when no such dialog shows, or its button is not there or disabled.
bool press_dialog_button(int process_id, std::string_view showing, int button_id);

}  // namespace morvane::platform::win32

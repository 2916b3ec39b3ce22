// Command lines for CreateProcessW (command_line.h), quoted as
// CommandLineToArgvW reads them back.
#include "platform/win32/harness/command_line.h"

#include "platform/win32/wide.h"

namespace morvane::platform::win32 {

namespace {

// Backslashes double only before a quote or the closing quote.
std::wstring quote_argument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
    else out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

}  // namespace

std::wstring command_line_of(const std::string& program, const std::vector<std::string>& args) {
  std::wstring line = quote_argument(wide(program));
  for (const auto& a : args) line += L" " + quote_argument(wide(a));
  return line;
}

}  // namespace morvane::platform::win32

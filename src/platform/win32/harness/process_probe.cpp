// win32/harness/process_probe.h: the process list of a toolhelp snapshot with each
// process's image name, the command line read from the process's own
// parameters block (the PEB's ProcessParameters, whose CommandLine is what
// GetCommandLineW answers in that process), the documented way before
// Windows 8.1 and the one wine keeps, and CommandLineToArgvW. open_process
// is in process.cpp, with the Process of the processes this harness starts.
#include "platform/win32/harness/process_probe.h"

#include <windows.h>

#include <shellapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include "platform/win32/os_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide.h"

namespace morvane::platform::win32 {

namespace {

std::wstring image_of(DWORD pid) {
  UniqueHandle h(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!h) return {};
  wchar_t name[32768];
  DWORD size = 32768;
  if (!QueryFullProcessImageNameW(h.get(), 0, name, &size)) return {};
  return std::wstring(name, size);
}

bool same_path(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

using QueryProcess = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);

template <class T>
bool read_from(HANDLE process, const void* at, T* into, std::size_t size = sizeof(T)) {
  SIZE_T got = 0;
  return ReadProcessMemory(process, at, into, size, &got) && got == size;
}

}  // namespace

std::vector<int> processes_of_program(std::string_view program) {
  std::vector<int> found;
  const std::wstring wanted = wide(program);
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (same_path(image_of(entry.th32ProcessID), wanted)) found.push_back(static_cast<int>(entry.th32ProcessID));
  }
  return found;
}

OsResult<std::string> process_command_line(int process_id) {
  UniqueHandle h(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, static_cast<DWORD>(process_id)));
  if (!h) return std::unexpected(last_os_error());
  auto query = reinterpret_cast<QueryProcess>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  PROCESS_BASIC_INFORMATION basic{};
  if (!query || query(h.get(), ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0)
    return std::unexpected(os_error(ERROR_ACCESS_DENIED));
  PEB peb{};
  RTL_USER_PROCESS_PARAMETERS parameters{};
  if (!read_from(h.get(), basic.PebBaseAddress, &peb) || !read_from(h.get(), peb.ProcessParameters, &parameters))
    return std::unexpected(last_os_error());
  std::wstring line(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
  if (!line.empty() && !read_from(h.get(), parameters.CommandLine.Buffer, line.data(), parameters.CommandLine.Length))
    return std::unexpected(last_os_error());
  return narrow(line);
}

std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> words;
  int count = 0;
  LPWSTR* parsed = CommandLineToArgvW(wide(line).c_str(), &count);
  if (!parsed) return words;
  for (int i = 0; i < count; ++i) words.push_back(narrow(parsed[i]));
  LocalFree(parsed);
  return words;
}

}  // namespace morvane::platform::win32

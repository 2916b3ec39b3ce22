// What the installation starts: the installer's kind from the file's first
// bytes (an archive yields the installer it holds), and the program and
// parameters that install quietly and start this program again.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

enum class InstallerKind { setup_program, package };

struct Installer {
  InstallerKind kind = InstallerKind::setup_program;
  std::string bytes;
};

// A setup program ("MZ"), a Windows Installer package (compound file), or a
// ZIP archive holding one of them (its entries are read, their names never
// used as paths); an installer in an archive may be at most `limit` bytes.
std::expected<Installer, std::string> read_installer(std::string file, std::uint64_t limit);

// "/S /UPDATE /R /ARGS" and the current arguments, quoted for the setup program.
std::string setup_program_parameters(const std::vector<std::string>& args);

// "/i "<package>" /quiet /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=..."
std::string package_parameters(std::string_view package_path, const std::vector<std::string>& args);

// msiexec.exe in %SYSTEMROOT%\System32, or in the system folder when
// SYSTEMROOT is unset (never a bare name the shell would look up in the
// current folder).
std::string msiexec_path();

}  // namespace morvane

/*
 * Finds the installer in a downloaded update and builds the command line that runs it.
 * read_installer judges by the first bytes, never by a name: a setup program or a package is
 * handed back as it is, and a ZIP archive is searched entry by entry for the first one that starts
 * like either. The kind found there decides which parameter builder the caller uses, and each
 * builder quotes the program's arguments by its own rules.
 */
#include "updates/installer.h"

#include <zip.h>

#include <memory>

#include "platform/env.h"
#include "platform/shell_execute.h"

namespace morvane {

namespace {

// The length of this mark is also how much of each archive entry is read to tell its kind. None of
// its bytes is zero, so the view built from the literal holds all eight.
constexpr std::string_view kCompoundFile = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

std::unexpected<std::string> unreadable_archive(std::string_view why) {
  return std::unexpected("cannot read the update archive: " + std::string(why));
}

std::optional<InstallerKind> kind_of(std::string_view bytes) {
  if (bytes.starts_with("MZ")) return InstallerKind::setup_program;
  if (bytes.starts_with(kCompoundFile)) return InstallerKind::package;
  return std::nullopt;
}

bool is_zip(std::string_view b) {
  return b.starts_with("PK\x03\x04") || b.starts_with("PK\x05\x06") || b.starts_with("PK\x07\x08") ||
         (b.starts_with("PK00") && b.substr(4).starts_with("PK\x03\x04"));
}

struct ZipClose {
  // zip_discard closes the archive without writing anything and also frees the source that the
  // archive took over when it was opened.
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Reads at most `max` bytes of one entry.
std::expected<std::string, std::string> read_zip_entry(zip_t* z, zip_uint64_t index, zip_uint64_t max) {
  std::unique_ptr<zip_file_t, ZipFileClose> f(zip_fopen_index(z, index, 0));
  if (!f) return unreadable_archive(zip_strerror(z));
  std::string out;
  char buf[65536];
  while (out.size() < max) {
    // The last read is cut to what is left, so the result never exceeds max: with max 70000 the
    // requests are at most 65536 and then 4464 bytes. An entry that ends sooner just gives fewer
    // bytes.
    zip_uint64_t want = std::min<zip_uint64_t>(sizeof buf, max - out.size());
    zip_int64_t n = zip_fread(f.get(), buf, want);
    if (n < 0) return unreadable_archive(zip_file_strerror(f.get()));
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

std::expected<Installer, std::string> installer_in_zip(const std::string& file, std::uint64_t limit) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer. It reads straight from file, which must therefore
  // outlive the archive handle.
  zip_source_t* src = zip_source_buffer_create(file.data(), file.size(), 0, &error);
  if (!src) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return unreadable_archive(text);
  }
  std::unique_ptr<zip_t, ZipClose> z(zip_open_from_source(src, ZIP_RDONLY, &error));
  if (!z) {
    std::string text = zip_error_strerror(&error);
    // A failed open leaves the source with the caller; after a successful one the archive owns it
    // and freeing it here would free it twice.
    zip_source_free(src);
    zip_error_fini(&error);
    return unreadable_archive(text);
  }
  zip_error_fini(&error);
  zip_int64_t count = zip_get_num_entries(z.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    const char* name = zip_get_name(z.get(), index, 0);
    if (!name || std::string_view(name).ends_with("/")) continue;  // a folder entry
    auto head = read_zip_entry(z.get(), index, kCompoundFile.size());
    if (!head) return std::unexpected(head.error());
    auto kind = kind_of(*head);
    if (!kind) continue;
    // The entry is opened again, so reading restarts at its first byte. Asking for limit + 1 tells
    // an entry that is too long from one that just fits without unpacking the rest: with limit
    // 100, 100 bytes pass and 101 are refused.
    auto bytes = read_zip_entry(z.get(), index, limit + 1);
    if (!bytes) return std::unexpected(bytes.error());
    if (bytes->size() > limit) return std::unexpected("the installer in the update archive is larger than the size limit");
    return Installer{*kind, std::move(*bytes)};
  }
  return std::unexpected("the update archive holds no installer");
}

// The setup program's rule: quoted when empty or holding a blank, a tab or a
// "/"; a double quote escaped with a backslash; backslashes before a double
// quote or before the closing quote doubled.
std::string quote_for_setup(const std::string& arg) {
  bool quote = arg.empty() || arg.find_first_of(" \t/") != std::string::npos;
  std::string out;
  if (quote) out += '"';
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2, '\\');
      out += "\\\"";
    } else {
      out.append(backslashes, '\\');
      out += c;
    }
    backslashes = 0;
  }
  out.append(quote ? backslashes * 2 : backslashes, '\\');
  if (quote) out += '"';
  return out;
}

// The package rule: each value sits inside LAUNCHAPPARGS="...", where a
// double quote is written as two.
std::string escape_for_package(const std::string& arg) {
  // Inside the quoted value these four quotes stand for two, which is an empty quoted argument.
  if (arg.empty()) return "\"\"\"\"";
  if (arg.find_first_of(" \"") == std::string::npos) return arg;
  std::string s;
  for (char c : arg) s += c == '"' ? std::string("\"\"\"\"") : std::string(1, c);
  // An option keeps its name outside the quotes: -name=my file becomes -name=""my file"", while a
  // plain my file becomes ""my file"".
  if (auto eq = s.find('='); s.starts_with("-") && eq != std::string::npos)
    return s.substr(0, eq) + "=\"\"" + s.substr(eq + 1) + "\"\"";
  return "\"\"" + s + "\"\"";
}

}  // namespace

std::expected<Installer, std::string> read_installer(std::string file, std::uint64_t limit) {
  // The limit is not applied to a file that is itself an installer; install_update has already
  // checked that size.
  if (auto kind = kind_of(file)) return Installer{*kind, std::move(file)};
  if (is_zip(file)) return installer_in_zip(file, limit);
  return std::unexpected("invalid updater binary format");
}

std::string setup_program_parameters(const std::vector<std::string>& args) {
  std::string out = "/S /UPDATE /R /ARGS";
  for (const auto& a : args) out += " " + quote_for_setup(a);
  return out;
}

std::string package_parameters(std::string_view package_path, const std::vector<std::string>& args) {
  std::string launch;
  // The arguments "a" and "b c" give LAUNCHAPPARGS="a ""b c""".
  for (std::size_t i = 0; i < args.size(); ++i) launch += (i ? " " : "") + escape_for_package(args[i]);
  return "/i \"" + std::string(package_path) + "\" /quiet /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"" +
         launch + "\"";
}

std::string msiexec_path() {
  if (auto root = platform::env_nonempty("SYSTEMROOT")) return *root + "\\System32\\msiexec.exe";
  return platform::system_directory() + "\\msiexec.exe";
}

}  // namespace morvane

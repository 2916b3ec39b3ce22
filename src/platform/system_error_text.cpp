// The one table of Win32 error texts the program meets: the same on every
// backend.
#include "platform/system_error.h"

#include "platform/fs.h"

namespace morvane::platform {

namespace {

// Looks a numeric code up in a fixed switch of string literals and formats the hit through
// OsError::text(). Both public functions share the lookup and the formatter and differ only on a
// miss: one returns nothing, the other puts a generic sentence in place of the message. A null
// pointer marks an unlisted code, so each caller tests it before any text is built.
const char* message_of(std::uint32_t error) {
  switch (error) {
    case 0: return "The operation completed successfully.";
    case 2: return "The system cannot find the file specified.";
    case 3: return "The system cannot find the path specified.";
    case 5: return "Access is denied.";
    case 8: return "Not enough memory resources are available to process this command.";
    case 11: return "An attempt was made to load a program with an incorrect format.";
    case 26: return "The specified disk or diskette cannot be accessed.";
    case 27: return "The drive cannot find the sector requested.";
    case 28: return "The printer is out of paper.";
    case 29: return "The system cannot write to the specified device.";
    case 30: return "The system cannot read from the specified device.";
    case 31: return "A device attached to the system is not functioning.";
    case 32: return "The process cannot access the file because it is being used by another process.";
    case 222: return "The file type being saved or retrieved has been blocked.";
    case 234: return "More data is available.";
    default: return nullptr;
  }
}

std::string text_of(std::uint32_t error, const char* message) {
  OsError e;
  e.code = static_cast<int>(error);
  e.message = message;
  return e.text();
}

}  // namespace

std::optional<std::string> known_system_error_text(std::uint32_t error) {
  const char* message = message_of(error);
  // Code 0 is in the table, so it yields a text, not none.
  if (!message) return std::nullopt;
  return text_of(error, message);
}

std::string system_error_text(std::uint32_t error) {
  const char* message = message_of(error);
  // The code survives a miss: 1 is not listed, yet the formatter still receives 1 beside the
  // generic sentence.
  return text_of(error, message ? message : "Unknown error.");
}

}  // namespace morvane::platform

// Unicode case mapping. ICU holds the tables; every case rule of the program
// goes through to_upper.
#pragma once

#include <string>
#include <string_view>

namespace morvane {

// The full Unicode upper case of the text (root locale: "ß" becomes "SS",
// "ﬁ" becomes "FI"); invalid UTF-8 subparts are mapped as U+FFFD.
std::string to_upper(std::string_view text);

// The text with its first character replaced by its upper case, the rest
// unchanged; a text that does not start with UTF-8 stays as it is.
std::string capitalize_first(std::string_view text);

}  // namespace morvane

#pragma once
#include <string>
#include <string_view>

namespace rtl {

// Outside text as a message quotes it: every control character (C0, DEL, C1) written as
// a visible escape ("\n", "\t", "\x1b", "\u0085"), so that the message stays one line and a
// terminal shows it as it is. The rest is kept; escaping twice changes nothing.
std::string EscapeControlChars(std::string_view s);

}  // namespace rtl

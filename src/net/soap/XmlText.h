#pragma once
#include <string>
#include <string_view>

namespace soap {

// Text as an XML 1.0 document may carry it: valid UTF-8 (a byte that starts no valid
// sequence is read as Windows-1252, the ERP's older texts), without the characters XML 1.0
// forbids (control characters other than tab, line feed and carriage return, U+FFFE, U+FFFF).
std::string XmlText(std::string_view text);

}  // namespace soap

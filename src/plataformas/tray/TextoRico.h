#pragma once
// Plain text of a rich-text (RTF) document: control words and destinations dropped,
// paragraphs and line breaks as CR LF, tabs kept, "\'hh" read as Windows-1252 and "\uN"
// as Unicode, the result in UTF-8. Text that is not RTF comes back as it is.
#include <string>
#include <string_view>

namespace tray {

std::string TextoDoRTF(std::string_view rtf);

}  // namespace tray

#pragma once
// The bracketed macros LIST[e, 's', o], HORA[x,f], WEEK_NUMBER[x] and FIRST[(q) t, 'k', n],
// rewritten in this order in a masked statement (see SqlMask). HORA is also read where a
// string literal is wholly 'HORA[x,f]'. Throws IncompleteMacro for a macro without its "]",
// rtl::EConvertError for a HORA flag that is not a Boolean.
#include <string>
#include <string_view>

#include "jovlib/sql/SqlDialect.h"
#include "jovlib/sql/SqlMask.h"

namespace sql {

std::string BracketMacros(std::string_view s, SqlMask& mask, Dialect dialect);

// "True"/"False" in any case, or an integer (0 is false).
bool ReadBoolean(const std::string& text);

}  // namespace sql

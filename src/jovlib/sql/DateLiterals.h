#pragma once
// Date and time-stamp literals: the portable forms 'MM/DD/YYYY' and 'MM/DD/YYYY HH:NN:SS'
// become 'DD/MM/YYYY' (Oracle) or 'YYYY-M-D' (PostgreSQL), the time as H:N:S. Only a literal
// that is wholly such a date is rewritten, each one once.
#include <optional>
#include <string>
#include <string_view>

#include "jovlib/sql/SqlDialect.h"
#include "jovlib/sql/SqlMask.h"

namespace sql {

// Rewrites, in `mask`, the string literals that appear in the masked statement `s`.
void RewriteDateLiterals(std::string_view s, SqlMask& mask, Dialect dialect);

// The rewritten content of one literal, or nothing when it is not a valid portable date.
std::optional<std::string> PortableDateFor(const std::string& content, Dialect dialect);

}  // namespace sql

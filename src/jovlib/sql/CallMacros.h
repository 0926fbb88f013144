#pragma once
// The dialect's function-call macros: each rewrites the calls it knows in a masked statement
// (see SqlMask) and answers the new text. A call it cannot cut is left for the check for
// unknown "UDF_" functions, unless said otherwise.
#include <string>
#include <string_view>

#include "jovlib/sql/SqlDialect.h"
#include "jovlib/sql/SqlMask.h"

namespace sql {

// Every UDF_MINUTESBETWEEN(a,b), in the form of `dialect`.
std::string MinutesBetween(std::string_view s, Dialect dialect);
// The first UDF_NVL(x) becomes function(x,0).
std::string FirstNvl(std::string_view s, std::string_view function);
// The first UDF_HOUR, UDF_MINUTE and UDF_DAYNAME each become (TO_CHAR((x),'format')).
std::string ToCharMacros(std::string_view s, SqlMask& mask);
// POSITION(a, b) and POSITION(a IN b): INSTR(b,a) on Oracle, POSITION(a IN b) elsewhere.
std::string Positions(std::string_view s, Dialect dialect);
// SUBSTRING(x FROM a FOR b) becomes SUBSTR(x,a,b); other forms stay. Throws when unclosed.
std::string Substrings(std::string_view s);
// UDF_DAYSPAN(a, b) and UDF_DAYSBETWEEN(a, b): the whole days between two dates.
std::string DaySpans(std::string_view s, const SqlMask& mask);
// UDF_WEEKDAY(x): 0 = Sunday.
std::string WeekDays(std::string_view s, SqlMask& mask, Dialect dialect);
// JOV_BLOB(x) and dbms_lob.substr(x): dbms_lob.substr on Oracle, x alone elsewhere.
// Throws when unclosed.
std::string BlobMacros(std::string_view s, Dialect dialect);

}  // namespace sql

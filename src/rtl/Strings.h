#pragma once
// String routines of the run time. Strings are UTF-8; positions and lengths count
// characters (code points), not bytes. Positions are 1-based as in the original.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/FormatSettings.h"

namespace rtl {

// Characters
std::u32string ToU32(std::string_view s);
std::string FromU32(std::u32string_view s);
std::string FromCodePoint(char32_t c);
// Length of the valid UTF-8 sequence at byte `i` (shortest form, no surrogate, at most
// U+10FFFF) with its code point in `cp`; 0 when none starts there.
size_t Utf8Sequence(std::string_view s, size_t i, char32_t& cp);
// Every sequence valid as Utf8Sequence reads it.
bool IsValidUtf8(std::string_view s);
// The text as valid UTF-8: unchanged when it already is; otherwise every byte that starts
// no valid sequence is read as Windows-1252 (a Latin-1 name in a UTF-8 reply, the ERP's
// older texts) and the valid sequences around it are kept.
std::string ValidUtf8(std::string text);
// ValidUtf8(text), or nothing when it would pass `limit` bytes (a byte read as Windows-1252
// may take three): the limit is checked before the text is built.
std::optional<std::string> ValidUtf8Within(std::string text, std::size_t limit);
// The first `count` characters of ValidUtf8(text), reading no more of `text` than they
// take: a cut never splits a character.
std::string ValidUtf8Left(std::string_view text, int count);
// An outside value (a setting, an ERP column, a store's id) as a message quotes it: whole
// up to kValueExcerpt bytes, else its first kValueExcerpt characters (never a split one)
// and its size, "<start> [... N bytes]", whatever the value's length.
inline constexpr int kValueExcerpt = 256;
std::string ValueExcerpt(std::string_view value);
std::string Cp1252ToUtf8(std::string_view s);
std::optional<std::string> Cp1252ToUtf8Within(std::string_view s, std::size_t limit);
// Characters outside Windows-1252 become '?'.
std::string Utf8ToCp1252(std::string_view s);

int Length(std::string_view s);
// 1-based character copy; index and count are clamped like the original.
std::string Copy(std::string_view s, int index, int count);
// 1-based character position of sub in s, 0 when absent.
int Pos(std::string_view sub, std::string_view s, int offset = 1);
std::string Delete(std::string_view s, int index, int count);
std::string LeftStr(std::string_view s, int count);
std::string RightStr(std::string_view s, int count);
std::string StringOfChar(char c, int count);

// ASCII-only case change, as UpperCase/LowerCase.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Letters of Latin-1 too (accented), as AnsiUpperCase/AnsiLowerCase.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
bool StartsText(std::string_view sub, std::string_view s);
bool EndsText(std::string_view sub, std::string_view s);
bool ContainsText(std::string_view s, std::string_view sub);

// Trim removes blanks and control characters (<= ' ') at both ends.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          bool all = true, bool ignoreCase = false);
std::vector<std::string> Split(std::string_view s, char sep);
// The items of a comma text, read as TStrings.CommaText reads them: commas and unquoted
// blanks (any character up to ' ') separate items; "..." keeps its blanks and "" inside it
// is one quote; a comma at the very end adds an empty item.
std::vector<std::string> SplitCommaText(std::string_view s);
std::string QuotedStr(std::string_view s);

// Numbers. StrToInt raises EConvertError; the Def forms answer the default.
std::string IntToStr(long long v);
long long StrToInt64(std::string_view s);
int StrToInt(std::string_view s);
bool TryStrToInt64(std::string_view s, long long& out);
bool TryStrToInt(std::string_view s, int& out);
int StrToIntDef(std::string_view s, int def);
long long StrToInt64Def(std::string_view s, long long def);

// General format with 15 significant digits, the original run time's exponent form
// ("1E20", "1,5E-7") for very large or small values.
std::string FloatToStr(double v, const FormatSettings& fs = DefaultFormatSettings());
// Delphi FormatFloat patterns: 0 # . , literals 'x' "x", E+/E-, sections with ';'.
std::string FormatFloat(std::string_view fmt, double v,
                        const FormatSettings& fs = DefaultFormatSettings());
double StrToFloat(std::string_view s, const FormatSettings& fs = DefaultFormatSettings());
bool TryStrToFloat(std::string_view s, double& out,
                   const FormatSettings& fs = DefaultFormatSettings());
double StrToFloatDef(std::string_view s, double def,
                     const FormatSettings& fs = DefaultFormatSettings());
// Rounds half away from zero after cutting binary noise at 15 significant digits.
double RoundTo(double v, int decimals);

}  // namespace rtl

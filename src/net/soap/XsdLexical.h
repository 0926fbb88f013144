#pragma once
#include <string>
#include <string_view>

// XML Schema lexical forms of numbers and Booleans, independent of any regional settings.
namespace soap::xsd {

std::string FormatInt(int v);
std::string FormatDouble(double v);
std::string FormatSingle(float v);
std::string FormatBoolean(bool v);

// Surrounding blanks are ignored; an empty text reads as zero or false; anything else
// that is not a valid form raises SoapError.
int ParseInt(std::string_view s);
long long ParseLong(std::string_view s);
double ParseDouble(std::string_view s);
float ParseSingle(std::string_view s);
bool ParseBoolean(std::string_view s);

}  // namespace soap::xsd

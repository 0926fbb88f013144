#pragma once
// Ordering of stored values, shared by filters, Locate and index ordering.
#include <string_view>

#include "jovlib/data/FieldDef.h"

namespace data {

struct CompareOptions {
  bool CaseInsensitive = false;       // letters of Latin-1 too
  bool IgnoreTrailingBlanks = false;  // CHAR values compare without their padding
};

// Nulls first; numbers (and Booleans as 0/1) by value; texts by character. A text
// against a number compares as a number when it reads as one with the regional settings.
int CompareValues(const Value& a, const Value& b, CompareOptions options = {});
int CompareTexts(std::string_view a, std::string_view b, CompareOptions options = {});
bool StartsWithText(std::string_view s, std::string_view prefix, bool caseInsensitive);

}  // namespace data

/*
 * Checks URIEncode against fixed pairs covering unreserved, reserved, multi-byte, raw and empty
 * input.
 */
#include "integracao/UURIEncode.h"

#include <gtest/gtest.h>

#include <string>

using namespace integracao;

TEST(URIEncode, KeepsOnlyUnreservedCharacters) {
  struct Case {
    std::string in;
    std::string out;
  } const cases[] = {
      {" ", "%20"},
      {"ç", "%C3%A7"},
      {"~_-.", "~_-."},
      {"+", "%2B"},
      {"AZaz09", "AZaz09"},
      {"a&b=c/d?e", "a%26b%3Dc%2Fd%3Fe"},
      {"€", "%E2%82%AC"},
      {"%", "%25"},
      {std::string("\x00\xff", 2), "%00%FF"},  // any byte string
      {"", ""},
  };
  // Streaming c.in names the failing input in the failure message.
  for (const auto& c : cases) EXPECT_EQ(URIEncode(c.in), c.out) << c.in;
}

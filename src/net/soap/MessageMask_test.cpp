#include "net/soap/MessageMask.h"

#include <gtest/gtest.h>

namespace soap {
namespace {

TEST(MessageMask, HidesSessionIdsAndKeys) {
  const std::string request =
      "<ns1:loginParam><username>api</username><apiKey>s3cr3t</apiKey></ns1:loginParam>"
      "<ns1:x><sessionId>abc123</sessionId><other>abc123x</other></ns1:x>";
  const std::string masked = MaskSecrets(request);
  EXPECT_EQ(masked.find("s3cr3t"), std::string::npos);
  EXPECT_EQ(masked.find(">abc123<"), std::string::npos);
  EXPECT_NE(masked.find("<username>api</username>"), std::string::npos);
  EXPECT_NE(masked.find("<apiKey>***</apiKey>"), std::string::npos);
  EXPECT_NE(masked.find("<other>abc123x</other>"), std::string::npos);
  const std::string reply =
      "<ns1:loginResponseParam>\n  <result>f00d</result></ns1:loginResponseParam>"
      "<ns1:endSessionResponseParam><result>true</result></ns1:endSessionResponseParam>";
  const std::string r = MaskSecrets(reply);
  EXPECT_EQ(r.find("f00d"), std::string::npos);
  EXPECT_NE(r.find("<result>true</result>"), std::string::npos);
}

TEST(MessageMask, SessionResultOfEveryLoginReplyShape) {
  const std::pair<std::string, std::string> cases[] = {
      {"<startSessionResponse><startSessionReturn xsi:type=\"xsd:string\">abc</startSessionReturn>",
       "<startSessionResponse><startSessionReturn xsi:type=\"xsd:string\">***</startSessionReturn>"},
      {"<ns1:loginResponse a=\"1\">\r\n\t<ns1:loginReturn>abc", "<ns1:loginResponse a=\"1\">\r\n\t<ns1:loginReturn>***"},
      {"<loginResponse><result></result>", "<loginResponse><result>***</result>"},
      {"<loginResponseX><result>v</result>", "<loginResponseX><result>v</result>"},
      {"<loginResponse><other/><result>v</result>", "<loginResponse><other/><result>v</result>"},
      {"<loginResponse><resultado>v</resultado>", "<loginResponse><resultado>v</resultado>"},
      {"<loginResponse>v</loginResponse>", "<loginResponse>v</loginResponse>"},
      {"<loginResponse <result>v", "<loginResponse <result>v"},
      {"<a><loginResponse><result>1</result></loginResponse><loginResponse><result>2</result>",
       "<a><loginResponse><result>***</result></loginResponse><loginResponse><result>***</result>"},
  };
  for (const auto& [text, masked] : cases) EXPECT_EQ(MaskSecrets(text), masked) << text;
}

TEST(MessageMask, HugeRepliesAreMaskedInOnePass) {
  const std::string id(4 << 20, 'x');
  EXPECT_EQ(MaskSecrets("<loginResponse><result>" + id + "</result></loginResponse>"),
            "<loginResponse><result>***</result></loginResponse>");
  // Unclosed tags over and over: each stretch is searched once, not once per tag.
  std::string tags;
  for (int i = 0; i < 200000; ++i) tags += "<loginResponse <x ";
  EXPECT_EQ(MaskSecrets(tags + ">"), tags + ">");
}

}  // namespace
}  // namespace soap

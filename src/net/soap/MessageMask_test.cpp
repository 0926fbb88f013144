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

}  // namespace
}  // namespace soap

/*
 * Checks that the address comes from the named service and port, and that unknown names and texts
 * that are no description raise SoapError.
 */
#include "net/soap/WsdlPort.h"

#include <gtest/gtest.h>

#include "net/soap/SoapError.h"

namespace soap {
namespace {

// Both services have a port P, and the wanted service lists another port first. A search that
// ignored the service or took the first port would therefore return a wrong address.
const char* kWsdl = R"(<?xml version="1.0"?>
<wsdl:definitions xmlns:wsdl="http://schemas.xmlsoap.org/wsdl/"
    xmlns:soap="http://schemas.xmlsoap.org/wsdl/soap/" targetNamespace="urn:Test">
  <wsdl:service name="OtherService">
    <wsdl:port name="P"><soap:address location="http://wrong/"/></wsdl:port>
  </wsdl:service>
  <wsdl:service name="MagentoService">
    <wsdl:port name="Other"><soap:address location="http://other/"/></wsdl:port>
    <wsdl:port name="P"><soap:address location="http://127.0.0.1:9/api/v2_soap/"/></wsdl:port>
  </wsdl:service>
</wsdl:definitions>)";

TEST(WsdlPort, TakesTheAddressOfTheNamedServiceAndPort) {
  EXPECT_EQ(WsdlPortAddress(kWsdl, "MagentoService", "P"), "http://127.0.0.1:9/api/v2_soap/");
  EXPECT_EQ(WsdlPortAddress(kWsdl, "OtherService", "P"), "http://wrong/");
}

TEST(WsdlPort, MissingServicePortOrDescriptionRaises) {
  EXPECT_THROW(WsdlPortAddress(kWsdl, "MagentoService", "Nope"), SoapError);
  EXPECT_THROW(WsdlPortAddress(kWsdl, "Nope", "P"), SoapError);
  // An HTML page fails the root check, and an empty text fails the parse.
  EXPECT_THROW(WsdlPortAddress("<html>not found</html>", "MagentoService", "P"), SoapError);
  EXPECT_THROW(WsdlPortAddress("", "MagentoService", "P"), SoapError);
}

}  // namespace
}  // namespace soap

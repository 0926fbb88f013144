#pragma once
#include <string>
#include <string_view>

namespace soap {

// The address (soap:address location) that a service description gives for one port
// of one service. Raises SoapError when the text is no description or lacks either.
std::string WsdlPortAddress(std::string_view wsdl, std::string_view service, std::string_view port);

}  // namespace soap

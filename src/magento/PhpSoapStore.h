#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "net/Json.h"

namespace magento::test {

// The folder of the shared reference files: JOV_SHARED_DIR in the environment, else the one
// set at configure time (`shared` beside the checkout).
std::string SharedDir();
// The document/literal reference description, or "" when it is absent.
std::string ReferenceWsdl();
// The RPC/encoded reference description, or "" when it is absent.
std::string RpcReferenceWsdl();

bool ProgramAvailable(const std::string& program);

// A Magento-like SOAP store: PHP's SoapServer serving a description on 127.0.0.1, on a
// free port, started and stopped by this object. Every request it decodes is logged.
class PhpSoapStore {
 public:
  // Empty when the store can run here, else why not.
  static std::string Unavailable();

  explicit PhpSoapStore(const std::string& wsdl);
  // Another store script, with more "NAME=value" entries in its environment.
  PhpSoapStore(const std::string& wsdl, const std::string& script,
               const std::vector<std::string>& env);
  ~PhpSoapStore();
  PhpSoapStore(const PhpSoapStore&) = delete;
  PhpSoapStore& operator=(const PhpSoapStore&) = delete;

  // Where the store serves its description.
  std::string WsdlUrl() const;
  // The requests decoded so far: {"op": name, "params": the decoded request, "action":
  // the SOAPAction header}.
  std::vector<net::Json> Requests() const;

 private:
  std::string dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// Validates one XML element against the schema of a service description with xmllint.
// Answers "" when valid, else xmllint's complaint.
class SchemaValidator {
 public:
  explicit SchemaValidator(const std::string& wsdl);
  ~SchemaValidator();
  // envelope: a SOAP request; its body element is validated.
  std::string ValidateBody(const std::string& envelope) const;

 private:
  std::string dir_;
};

}  // namespace magento::test

#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "net/soap/Invokable.h"
#include "net/soap/InvokableRegistry.h"
#include "net/soap/SoapTransport.h"

namespace soap {

// Sees (and may change) a message: the operation's name and the envelope text.
using MessageHook = std::function<void(std::string_view operation, std::string& message)>;

// The remote-interface object: binds a port by service description, service and port
// name, and turns calls of the generated port classes into SOAP requests.
class RemoteInterface {
 public:
  // Over HTTP with default settings.
  RemoteInterface();
  explicit RemoteInterface(std::unique_ptr<SoapTransport> transport);

  void SetWSDLLocation(std::string location) {
    wsdlLocation_ = std::move(location);
    url_.clear();
  }
  void SetService(std::string service) {
    service_ = std::move(service);
    url_.clear();
  }
  void SetPort(std::string port) {
    port_ = std::move(port);
    url_.clear();
  }
  // An endpoint given directly; no service description is read then.
  void SetURL(std::string url) { url_ = std::move(url); }
  // The endpoint; read from the service description on first use.
  const std::string& URL();

  void SetOnBeforeExecute(MessageHook hook) { before_ = std::move(hook); }
  void SetOnAfterExecute(MessageHook hook) { after_ = std::move(hook); }
  // The HTTP status of the last reply (0 before any); set before the after-hook sees it.
  int LastStatus() const { return lastStatus_; }

  // The port interface with this id, implemented over this object (which must outlive it).
  std::unique_ptr<IInvokable> QueryInterface(std::string_view iid);
  template <class Port>
  std::unique_ptr<Port> As() {
    std::unique_ptr<IInvokable> p = QueryInterface(Port::Info().iid);
    return std::unique_ptr<Port>(static_cast<Port*>(p.release()));
  }

  // Document style: one request wrapper (or none); result is the response wrapper, the
  // record, the array or the scalar that the operation answers.
  void Invoke(const InterfaceInfo& port, const OperationInfo& op, const TRemotable* request,
              void* result);
  // RPC style: one pointer per parameter, in order; result receives the return part (for
  // a record, result is a std::unique_ptr slot of the declared class).
  void InvokeRpc(const InterfaceInfo& port, const OperationInfo& op,
                 std::span<const void* const> args, void* result);

 private:
  const InterfaceEntry& Entry(const InterfaceInfo& port) const;
  std::string Exchange(const InterfaceEntry& port, const OperationInfo& op, std::string request);

  std::unique_ptr<SoapTransport> transport_;
  std::string wsdlLocation_;
  std::string service_;
  std::string port_;
  std::string url_;
  MessageHook before_;
  MessageHook after_;
  int lastStatus_ = 0;
};

}  // namespace soap

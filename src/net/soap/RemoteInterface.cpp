/*
 * Turns calls of the generated port classes into SOAP exchanges over a SoapTransport. Invoke
 * writes a literal envelope from one request record and reads the reply content back according to
 * the operation's result shape. InvokeRpc writes one encoded child per argument and reads the
 * first element of the reply as the return part. Both first look up the port's registry entry and
 * then go through Exchange. Exchange takes the endpoint from URL, which reads the service
 * description once and caches it in url_. It runs the hooks around the POST, records the status,
 * and turns error replies into SoapFault or SoapHttpStatus.
 */
#include "net/soap/RemoteInterface.h"

#include "net/soap/HttpSoapTransport.h"
#include "net/soap/SoapEnvelope.h"
#include "net/soap/SoapError.h"
#include "net/soap/SoapReader.h"
#include "net/soap/WsdlPort.h"
#include "rtl/Strings.h"

namespace soap {

namespace {

// The start of a reply for an error message: bounded, never a split character.
std::string Excerpt(const std::string& body) {
  // Bodies of at most 300 bytes pass through whole; longer ones keep their start, cut at 300
  // bytes, plus the full size, e.g. a 400-byte body ends in " [... 400 bytes]".
  constexpr int kExcerpt = 300;
  if (body.size() <= kExcerpt) return rtl::ValidUtf8(body);
  return rtl::ValidUtf8Left(body, kExcerpt) + " [... " + std::to_string(body.size()) + " bytes]";
}

}  // namespace

// Delegates to the transport constructor, so both constructors leave transport_ set.
RemoteInterface::RemoteInterface() : RemoteInterface(std::make_unique<HttpSoapTransport>()) {}

RemoteInterface::RemoteInterface(std::unique_ptr<SoapTransport> transport)
    : transport_(std::move(transport)) {}

// url_ doubles as a cache where empty means unknown: a URL set directly, or one found earlier,
// skips the description. SetWSDLLocation, SetService and SetPort clear it, so the next call looks
// it up again. The bound-port test shows two calls making a single Get.
const std::string& RemoteInterface::URL() {
  if (url_.empty()) {
    // With no endpoint and no description location there is nothing to look up, so the first call
    // fails before anything is sent.
    if (wsdlLocation_.empty()) throw SoapError("No service description location was given");
    url_ = WsdlPortAddress(transport_->Get(wsdlLocation_), service_, port_);
  }
  return url_;
}

// Looks the id up in the process-wide registry and lets the interface's bind function build the
// port object over this object; an unknown id throws instead of returning null.
std::unique_ptr<IInvokable> RemoteInterface::QueryInterface(std::string_view iid) {
  const InterfaceEntry* e = InvokableRegistry::Instance().Find(iid);
  if (!e) throw SoapError("Interface " + std::string(iid) + " is not registered");
  return e->info->bind(*this);
}

// Besides finding the id, the entry must point at this very InterfaceInfo; a different description
// registered under the same id counts as not registered.
const InterfaceEntry& RemoteInterface::Entry(const InterfaceInfo& port) const {
  const InterfaceEntry* e = InvokableRegistry::Instance().Find(port.iid);
  if (!e || e->info != &port)
    throw SoapError("Interface " + std::string(port.name) + " is not registered");
  return *e;
}

std::string RemoteInterface::Exchange(const InterfaceEntry& port, const OperationInfo& op,
                                      std::string request) {
  const std::string& url = URL();
  // The hook gets the request by reference, and whatever it leaves there is what is posted.
  if (before_) before_(op.name, request);
  // Reset before posting so that, if Post throws, LastStatus reports 0 rather than the previous
  // call's status; it is set from the reply before the after-hook runs.
  lastStatus_ = 0;
  SoapResponse reply = transport_->Post(url, port.SoapAction(op.name), request);
  lastStatus_ = reply.status;
  if (after_) after_(op.name, reply.body);
  // An error status may still carry a SOAP fault, so the body is parsed first. A fault rethrows as
  // SoapFault with its fault string, and any other parse failure is dropped so that the status
  // error below is raised instead. Bodies under 300 are left for the caller's SoapReply to check.
  if (reply.status >= 300) {
    try {
      SoapReply faultOrNot(reply.body);  // a fault raises SoapFault with its message
    } catch (const SoapFault&) {
      throw;
    } catch (const SoapError&) {
    }
    // E.g. a 502 with an HTML page gives "HTTP status 502 from " plus the endpoint, a colon and
    // the page, as the faults test expects.
    throw SoapHttpStatus(reply.status, "HTTP status " + std::to_string(reply.status) + " from " +
                                           url + ": " + Excerpt(reply.body));
  }
  return std::move(reply.body);
}

// A request whose options mark it a literal parameter becomes the body element itself, named by
// its registered type name. Any other request goes under an element named after the operation in
// the port's namespace, inside a "parameters" child. A null request leaves the body empty.
void RemoteInterface::Invoke(const InterfaceInfo& iface, const OperationInfo& op,
                             const TRemotable* request, void* result) {
  const InterfaceEntry& port = Entry(iface);
  SoapEnvelope env(Encoding::Literal);
  if (request) {
    SoapWriter& w = env.Writer();
    const std::string wrapper = w.TypeName(request->Type());
    if (request->Options().literalParam) {
      w.WriteRecord(env.Body().append_child(wrapper.c_str()), *request);
    } else {
      pugi::xml_node call = env.Body().append_child(w.Qualify(port.ns, op.name).c_str());
      w.WriteRecord(call.append_child("parameters"), *request);
    }
  }
  const std::string text = Exchange(port, op, env.ToString());
  // SoapReply throws on unparsable text, on a non-envelope and on a fault, so from here on the
  // content is an ordinary answer.
  SoapReply reply(text);
  pugi::xml_node content = reply.Content();
  // Checked before the switch, so an empty body is refused even for operations whose shape is
  // None.
  if (!content) throw SoapError("The reply to " + std::string(op.name) + " is empty");
  SoapReader reader(reply.Envelope(), Encoding::Literal);
  // result is typed only through op.shape: the response record for Wrapper and Record, an array of
  // op.resultArray for Array, a value of op.resultKind for Scalar.
  switch (op.shape) {
    case ResultShape::Wrapper:
    case ResultShape::Record:
      reader.ReadRecord(content, *static_cast<TRemotable*>(result));
      break;
    case ResultShape::Array: {
      // The item name comes from the registered options of the operation's "parameters" part, else
      // kDefaultItemName. In literal encoding ReadItems keeps only children of that name, which is
      // how the direct-results test reads the row items and skips the other child.
      const ParamEntry* p = port.Param(op.name, "parameters");
      const MemberOptions o = p ? p->Options() : MemberOptions{};
      reader.ReadItems(content, *op.resultArray, result,
                       o.arrayItemName.empty() ? kDefaultItemName : o.arrayItemName);
      break;
    }
    case ResultShape::Scalar:
      reader.ReadValue(content, PartInfo{op.name, op.resultKind, nullptr, nullptr}, result);
      break;
    case ResultShape::None:
      break;
  }
}

// args are untyped pointers matched to op.params by position, so their count must equal the
// parameter count exactly; each becomes a typed child of the operation element.
void RemoteInterface::InvokeRpc(const InterfaceInfo& iface, const OperationInfo& op,
                                std::span<const void* const> args, void* result) {
  const InterfaceEntry& port = Entry(iface);
  if (args.size() != op.params.size())
    throw SoapError("Wrong number of parameters for " + std::string(op.name));
  SoapEnvelope env(Encoding::Encoded);
  SoapWriter& w = env.Writer();
  pugi::xml_node call = env.Body().append_child(w.Qualify(port.ns, op.name).c_str());
  for (std::size_t i = 0; i < args.size(); ++i) {
    PartInfo part = op.params[i];
    const ParamEntry* p = port.Param(op.name, part.name);
    // The rename is made on a copy of the PartInfo, so the operation's table keeps its declared
    // names for later calls.
    if (p && !p->extName.empty()) part.name = p->extName;
    w.WriteValue(call, part, args[i]);
  }
  const std::string text = Exchange(port, op, env.ToString());
  SoapReply reply(text);
  // Returns only after SoapReply was built, so operations without a result still raise faults.
  if (op.shape == ResultShape::None) return;
  // The return part is the first element of the response, whatever its name.
  pugi::xml_node ret = FirstElement(reply.Content());
  // The return part is taken by position, so any element name is accepted, as the reference test's
  // anyName shows.
  if (!ret) throw SoapError("The reply to " + std::string(op.name) + " has no return value");
  // A record result is the slot of the caller's new record, left empty for a nil part.
  SoapReader(reply.Envelope(), Encoding::Encoded)
      .ReadValue(ret, PartInfo{op.name, op.resultKind, op.resultRecord, op.resultArray}, result);
}

}  // namespace soap

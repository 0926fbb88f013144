// The SOAP runtime reading any reply: the envelope, records, arrays, variants and href
// references, in document/literal and RPC/encoded style, through the test bindings.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "SoapRpcTestBinding.h"
#include "SoapTestBinding.h"
#include "net/soap/FakeSoapTransport.h"
#include "net/soap/RemoteInterface.h"

namespace {

namespace T = SoapTestBinding;
namespace R = SoapRpcTestBinding;

template <class F>
void Chama(F&& chamada) {
  try {
    chamada();
  } catch (const std::exception&) {
    // A reply that cannot be read is reported.
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  T::Register();
  R::Register();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string resposta(reinterpret_cast<const char*>(data), size);
  auto log = std::make_shared<soap::FakeSoapTransport::Log>();
  soap::RemoteInterface rio(std::make_unique<soap::FakeSoapTransport>(log));
  rio.SetURL("http://127.0.0.1:1/soap");
  for (int i = 0; i < 10; ++i) log->replies.push_back({200, resposta});
  auto doc = rio.As<T::TestPortType>();
  Chama([&] { doc->login(T::loginParam{}); });
  Chama([&] { doc->echo(T::echoRequestParam{}); });
  Chama([&] { doc->listDirect(T::listDirectRequestParam{}); });
  Chama([&] { doc->getDirect(T::getDirectRequestParam{}); });
  Chama([&] { doc->maybe(T::maybeRequestParam{}); });
  Chama([&] { doc->flagIt(T::flagItRequestParam{}); });
  auto rpc = rio.As<R::RpcPortType>();
  Chama([&] { rpc->info("sid", 1); });
  Chama([&] { rpc->list("sid", R::pairArray{}); });
  Chama([&] { rpc->login("u", "k"); });
  Chama([&] { rpc->endSession("sid"); });
  return 0;
}

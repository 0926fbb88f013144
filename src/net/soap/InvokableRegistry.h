#pragma once
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "net/soap/Invokable.h"
#include "net/soap/TypeRegistry.h"

namespace soap {

enum class InvokeOption { Document, Literal };

struct ParamEntry {
  std::string operation;
  std::string param;
  std::string extName;
  std::string ns;  // or an options text such as [ArrayItemName="x"]
  MemberOptions Options() const { return MemberOptions::Parse(ns); }
};

struct InterfaceEntry {
  const InterfaceInfo* info = nullptr;
  std::string ns;
  std::string encoding;
  std::string documentation;
  std::string extName;
  std::optional<std::string> defaultSoapAction;
  bool document = false;
  bool literal = false;
  std::vector<ParamEntry> params;

  // The action of a call: the default one when registered, else namespace#operation.
  std::string SoapAction(std::string_view operation) const;
  const ParamEntry* Param(std::string_view operation, std::string_view param) const;
};

// Registry of invokable interfaces, keyed by interface id.
class InvokableRegistry {
 public:
  static InvokableRegistry& Instance();

  void RegisterInterface(const InterfaceInfo& i, std::string_view ns, std::string_view encoding,
                         std::string_view documentation = {}, std::string_view extName = {});
  void RegisterDefaultSOAPAction(const InterfaceInfo& i, std::string_view action);
  void RegisterInvokeOptions(const InterfaceInfo& i, InvokeOption o);
  void RegisterParamInfo(const InterfaceInfo& i, std::string_view operation, std::string_view param,
                         std::string_view extName, std::string_view nsOrOptions);

  // Null when the interface is not registered.
  const InterfaceEntry* Find(std::string_view iid) const;

 private:
  InterfaceEntry* Entry(const InterfaceInfo& i);

  mutable std::shared_mutex lock_;
  std::map<std::string, InterfaceEntry, std::less<>> entries_;
};

}  // namespace soap

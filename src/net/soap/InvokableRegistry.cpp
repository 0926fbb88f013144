#include "net/soap/InvokableRegistry.h"

#include <mutex>

namespace soap {

std::string InterfaceEntry::SoapAction(std::string_view operation) const {
  if (defaultSoapAction) return *defaultSoapAction;
  return ns + "#" + std::string(operation);
}

const ParamEntry* InterfaceEntry::Param(std::string_view operation, std::string_view param) const {
  for (const ParamEntry& p : params)
    if (p.operation == operation && p.param == param) return &p;
  return nullptr;
}

InvokableRegistry& InvokableRegistry::Instance() {
  static InvokableRegistry registry;
  return registry;
}

void InvokableRegistry::RegisterInterface(const InterfaceInfo& i, std::string_view ns,
                                          std::string_view encoding, std::string_view documentation,
                                          std::string_view extName) {
  std::unique_lock guard(lock_);
  InterfaceEntry e;
  e.info = &i;
  e.ns = ns;
  e.encoding = encoding;
  e.documentation = documentation;
  e.extName = extName;
  entries_.try_emplace(std::string(i.iid), std::move(e));
}

InterfaceEntry* InvokableRegistry::Entry(const InterfaceInfo& i) {
  auto it = entries_.find(i.iid);
  return it == entries_.end() || it->second.info != &i ? nullptr : &it->second;
}

void InvokableRegistry::RegisterDefaultSOAPAction(const InterfaceInfo& i, std::string_view action) {
  std::unique_lock guard(lock_);
  if (InterfaceEntry* e = Entry(i)) e->defaultSoapAction = std::string(action);
}

void InvokableRegistry::RegisterInvokeOptions(const InterfaceInfo& i, InvokeOption o) {
  std::unique_lock guard(lock_);
  if (InterfaceEntry* e = Entry(i)) (o == InvokeOption::Document ? e->document : e->literal) = true;
}

void InvokableRegistry::RegisterParamInfo(const InterfaceInfo& i, std::string_view operation,
                                          std::string_view param, std::string_view extName,
                                          std::string_view nsOrOptions) {
  std::unique_lock guard(lock_);
  if (InterfaceEntry* e = Entry(i))
    e->params.push_back(ParamEntry{std::string(operation), std::string(param), std::string(extName),
                                   std::string(nsOrOptions)});
}

const InterfaceEntry* InvokableRegistry::Find(std::string_view iid) const {
  std::shared_lock guard(lock_);
  auto it = entries_.find(iid);
  return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace soap

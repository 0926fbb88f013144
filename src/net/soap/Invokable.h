#pragma once
#include <memory>
#include <span>
#include <string_view>

#include "net/soap/Remotable.h"

namespace soap {

class RemoteInterface;

// Base of every port interface.
class IInvokable {
 public:
  virtual ~IInvokable() = default;
};

// The shape of what an operation answers.
enum class ResultShape {
  Wrapper,  // a response wrapper record (document/literal)
  Record,   // a record returned directly
  Array,    // an array returned directly
  Scalar,   // a text, number, Boolean or variant returned directly
  None
};

// A message part of an RPC/encoded operation: a parameter or the return part.
struct PartInfo {
  std::string_view name;
  MemberKind kind;
  const RecordType* record;
  const ArrayType* array;
};

// One operation of a port, as the generated interface describes it.
struct OperationInfo {
  std::string_view name;
  const RecordType* request;  // document style: the request wrapper; null when none
  ResultShape shape;
  MemberKind resultKind;
  const RecordType* resultRecord;    // Wrapper or Record
  const ArrayType* resultArray;      // Array
  std::span<const PartInfo> params;  // RPC style: the parameters in order
};

// A port interface: name, id, operations and how to bind an implementation to a
// remote interface object.
struct InterfaceInfo {
  std::string_view name;
  std::string_view unit;
  std::string_view iid;
  std::span<const OperationInfo> operations;
  std::unique_ptr<IInvokable> (*bind)(RemoteInterface& rio);
};

}  // namespace soap

#pragma once
#include <string>

#include "rtl/Exceptions.h"

namespace data {

// A misuse of a dataset or field (closed dataset, unknown field, not editing, bad filter).
// The message carries the dataset's name in front when it has one, as the original
// run time words it ("CDSClientes: Field 'X' not found").
class DataSetError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

}  // namespace data

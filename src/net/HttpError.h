#pragma once
#include <string>

#include "rtl/Exceptions.h"

namespace net {

// A failure of the exchange itself (no connection, time-out, TLS). HTTP error
// statuses are not errors of this kind: the caller reads the status.
class HttpError : public rtl::Exception {
 public:
  explicit HttpError(const std::string& message, int code = 0)
      : rtl::Exception(message), code_(code) {}
  // The transport's own error number, 0 when there is none.
  int Code() const { return code_; }

 private:
  int code_;
};

}  // namespace net

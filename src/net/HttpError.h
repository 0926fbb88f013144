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
  // True when the request cannot have reached the peer: it could not be built, or no
  // connection was made. Otherwise (time-out, dropped connection, stop) the peer may have
  // acted on it and only its answer is unknown.
  bool NeverSent() const;

 private:
  int code_;
};

}  // namespace net

#pragma once
// The database layer's error: the message as the caller sees it, plus the server's own
// error code (SQLSTATE on PostgreSQL, the GDS code on Firebird) when there is one.
#include <string>

#include "rtl/Exceptions.h"

namespace db {

class DatabaseError : public rtl::Exception {
 public:
  explicit DatabaseError(const std::string& message, std::string code = {}, bool timedOut = false)
      : rtl::Exception(message), code_(std::move(code)), timedOut_(timedOut) {}

  const std::string& Code() const { return code_; }
  // True when the statement was cancelled because its command time-out ran out.
  bool TimedOut() const { return timedOut_; }

 private:
  std::string code_;
  bool timedOut_;
};

}  // namespace db

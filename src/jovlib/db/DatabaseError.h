#pragma once
// The database layer's error: the message as the caller sees it, the server's own error
// code (SQLSTATE on PostgreSQL, the GDS code on Firebird) when there is one, and the kind
// of failure as the driver classified it, so that callers decide on the kind, never on
// the wording of a message.
#include <cstddef>
#include <string>

#include "rtl/Exceptions.h"

namespace db {

enum class ErrorCategory {
  Other,           // anything not listed below (syntax, conversion, missing object ...)
  Conflict,        // another transaction changed or locked the row first
  Deadlock,        // the server broke a deadlock by failing this statement
  Timeout,         // the command time-out ran out, or a lock wait timed out
  ConnectionLost,  // the connection to the server broke or the server shut down
  Constraint,      // a unique, foreign-key or check constraint refused the row
};

class DatabaseError : public rtl::Exception {
 public:
  explicit DatabaseError(const std::string& message, std::string code = {},
                         ErrorCategory category = ErrorCategory::Other)
      : rtl::Exception(message), code_(std::move(code)), category_(category) {}

  const std::string& Code() const { return code_; }
  ErrorCategory Category() const { return category_; }
  // True when the statement was cancelled because its command time-out ran out.
  bool TimedOut() const { return category_ == ErrorCategory::Timeout; }
  // A failure that the same statement may not meet again when it runs a moment later.
  bool Transient() const {
    return category_ == ErrorCategory::Conflict || category_ == ErrorCategory::Deadlock ||
           category_ == ErrorCategory::Timeout;
  }

 private:
  std::string code_;
  ErrorCategory category_;
};

// A statement of a batch failed: those before it ran, those after it did not. Index
// counts from 0 in the order the statements were given.
class BatchError : public DatabaseError {
 public:
  BatchError(size_t index, const DatabaseError& cause)
      : DatabaseError(cause.what(), cause.Code(), cause.Category()), index_(index) {}
  size_t Index() const { return index_; }

 private:
  size_t index_;
};

}  // namespace db

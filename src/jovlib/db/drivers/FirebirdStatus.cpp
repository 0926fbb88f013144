/*
 * Turns a Firebird status vector into a joined message, an error category and a thrown
 * DatabaseError. Codes walks the vector's argument clusters and keeps the GDS codes that come
 * before the first warning. FirebirdCategory and FirebirdOpenedElsewhere both read that list,
 * while FirebirdMessage leaves the formatting to fb_interpret. FirebirdCheck throws only when
 * status[0] is 1 and status[1] is nonzero, so a vector that holds only warnings passes.
 */
#include "jovlib/db/drivers/FirebirdStatus.h"

#include <vector>

namespace db::drivers {

namespace {

// The GDS codes of a status vector, in order (primary first, then the details).
std::vector<ISC_STATUS> Codes(const ISC_STATUS* status) {
  std::vector<ISC_STATUS> codes;
  // Each cluster is a type word followed by its argument. An isc_arg_cstring cluster carries a
  // length and a pointer, so it spans two words; every other cluster spans one. For example, {gds,
  // A, cstring, n, ptr, gds, B, end} gives {A, B}.
  for (const ISC_STATUS* p = status; *p != isc_arg_end;) {
    const ISC_STATUS arg = *p++;
    if (arg == isc_arg_gds) codes.push_back(*p);
    // The loop stops right after reading the warning type word, so no warning code is ever counted
    // as a category.
    if (arg == isc_arg_warning) break;  // what follows are warnings, not the error
    p += arg == isc_arg_cstring ? 2 : 1;
  }
  return codes;
}

ErrorCategory CategoryOf(ISC_STATUS code) {
  switch (code) {
    case isc_update_conflict:
    case isc_lock_conflict:
    case isc_concurrent_transaction:
      return ErrorCategory::Conflict;
    case isc_deadlock:
      return ErrorCategory::Deadlock;
    case isc_lock_timeout:
      return ErrorCategory::Timeout;
    case isc_network_error:
    case isc_net_connect_err:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_lost_db_connection:
    case isc_conn_lost:
    case isc_shutdown:
    case isc_att_shutdown:
      return ErrorCategory::ConnectionLost;
    case isc_unique_key_violation:
    case isc_no_dup:
    case isc_foreign_key:
    case isc_check_constraint:
    case isc_not_valid:
      return ErrorCategory::Constraint;
    default:
      return ErrorCategory::Other;
  }
}

}  // namespace

std::string FirebirdMessage(const ISC_STATUS* status) {
  std::string message;
  char buffer[1024];
  const ISC_STATUS* p = status;
  // fb_interpret formats one message into the buffer and moves p past it. It returns 0 at the end
  // of the vector, which ends the loop.
  while (fb_interpret(buffer, sizeof buffer, &p) > 0) {
    if (!message.empty()) message += "; ";
    message += buffer;
  }
  return message;
}

ErrorCategory FirebirdCategory(const ISC_STATUS* status) {
  ErrorCategory found = ErrorCategory::Other;
  for (ISC_STATUS code : Codes(status)) {
    ErrorCategory c = CategoryOf(code);
    // A code with no category leaves the earlier result as it is. For {deadlock, update_conflict},
    // Deadlock is found first and then replaced by Conflict. For {update_conflict, deadlock} the
    // result stays Conflict, because only Other or Deadlock is ever replaced.
    if (c == ErrorCategory::Other) continue;
    // "deadlock" is only the heading of a conflict or a lock time-out.
    if (found == ErrorCategory::Other || found == ErrorCategory::Deadlock) found = c;
  }
  return found;
}

bool FirebirdOpenedElsewhere(const ISC_STATUS* status) {
  for (ISC_STATUS code : Codes(status))
    if (code == isc_already_opened) return true;
  return false;
}

void FirebirdCheck(const ISC_STATUS* status) {
  if (status[0] == 1 && status[1] != 0) {
    throw DatabaseError(FirebirdMessage(status), std::to_string(status[1]),
                        FirebirdCategory(status));
  }
}

}  // namespace db::drivers

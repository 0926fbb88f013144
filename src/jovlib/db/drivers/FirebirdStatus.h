#pragma once
// Firebird status vectors turned into DatabaseError.
#include <ibase.h>

#include <string>

#include "jovlib/db/DatabaseError.h"

namespace db::drivers {

// The status vector's messages joined by "; ".
std::string FirebirdMessage(const ISC_STATUS* status);

// The kind of failure from every GDS code of the status vector: an update conflict comes
// as "deadlock" followed by "update conflicts with concurrent update", so the more
// precise code wins.
ErrorCategory FirebirdCategory(const ISC_STATUS* status);

// Whether an attach failed because another engine instance (another program with its own
// lock folder, or a Firebird server) has the database file open.
bool FirebirdOpenedElsewhere(const ISC_STATUS* status);

// Raises DatabaseError when the status vector holds an error.
void FirebirdCheck(const ISC_STATUS* status);

}  // namespace db::drivers

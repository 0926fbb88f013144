#pragma once
// Firebird status vectors turned into DatabaseError.
#include <ibase.h>

#include <string>

namespace db::drivers {

// The status vector's messages joined by "; ".
std::string FirebirdMessage(const ISC_STATUS* status);

// Raises DatabaseError when the status vector holds an error.
void FirebirdCheck(const ISC_STATUS* status);

}  // namespace db::drivers

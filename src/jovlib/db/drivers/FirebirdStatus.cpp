#include "jovlib/db/drivers/FirebirdStatus.h"

#include "jovlib/db/DatabaseError.h"

namespace db::drivers {

std::string FirebirdMessage(const ISC_STATUS* status) {
  std::string message;
  char buffer[1024];
  const ISC_STATUS* p = status;
  while (fb_interpret(buffer, sizeof buffer, &p) > 0) {
    if (!message.empty()) message += "; ";
    message += buffer;
  }
  return message;
}

void FirebirdCheck(const ISC_STATUS* status) {
  if (status[0] == 1 && status[1] != 0) {
    throw DatabaseError(FirebirdMessage(status), std::to_string(status[1]));
  }
}

}  // namespace db::drivers

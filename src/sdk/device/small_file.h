// Files that come whole, as the body of one answer.
#pragma once

#include "sdk/session/answers.h"

namespace pellix {

// Parks the body in the login's state and wakes the caller. `operation` goes into the log.
HandlerResult TakeSmallFile(const char* operation, const IConnection& connection,
                            const CMsgPackage& package);

}  // namespace pellix

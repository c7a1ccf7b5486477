#pragma once
// A start-up failure that the user mends outside the program: a data folder
// that cannot be made, the program's own data missing beside it. Its text is
// for the user, in words and without the raising place; start-up shows it in
// the program's plain error box, not as a fault of the program. Building one
// logs its ERROR line tagged "Exception" with the place, as every composed
// exception does.
#include <string>

#include "system/exception.h"

namespace System {

struct SetupProblem : Exception {
  using Exception::Exception;
};

SetupProblem makeSetupProblem(const char* place, const std::string& text);

}  // namespace System

#pragma once
// The arguments the process was started with, the program name first, as
// the bytes the process received (UTF-8 on this system).
#include <string>
#include <vector>

namespace Platform {

// False, with the last error set, when they cannot be read.
bool getCommandLineArguments(std::vector<std::string>& arguments);

// Tests: the arguments getCommandLineArguments gives from now on;
// null returns to the process's own.
void setCommandLineForTesting(const std::vector<std::string>* arguments);

}  // namespace Platform

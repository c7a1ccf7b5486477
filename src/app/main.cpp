// Entry point of Tavren Montax2.
#include <cstdio>
#include <exception>

#include "system/log.h"

int main(int /*argc*/, char** /*argv*/) {
  try {
    System::Log::info("main", "start");
    System::Log::info("main", "exit");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  return 0;
}

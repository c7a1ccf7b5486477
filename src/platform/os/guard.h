#pragma once
// Structured-exception guard: a hardware fault (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL) inside a guarded call unwinds back into the guard instead of
// killing the process. Used around calls into code the system does not
// control (plugin modules, codecs, the script library).
#include <cstdint>
#include <string>

namespace Platform {

struct FaultReport {
  void* address = nullptr;  // instruction address of the fault
  std::uint32_t code = 0;   // Windows-style exception code (0xC0000005 ...)
};

// Calls fn(context). Returns true when it returned normally, false when it
// faulted (report filled). The guarded code must not own objects with
// destructors across the fault: the frames between are abandoned.
bool callGuarded(void (*fn)(void*), void* context, FaultReport& report);

// The file name of the loaded module whose image holds the address, or an
// empty string when none does.
std::string moduleOfAddress(const void* address);

}  // namespace Platform

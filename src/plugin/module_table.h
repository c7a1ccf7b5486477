#pragma once
// What the bridges to plugin modules share: loading a module and fetching
// its table through its one export, copying the table out of the module's
// memory, and reading the NUL-terminated UTF-16 texts it hands over. Reads
// of the module's memory run inside the structured-exception guard, since a
// module may hand a bad pointer.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/os/module.h"

namespace Plugin {

struct ModuleRelease {
  void operator()(void* module) const { Platform::freeLibrary(module); }
};
using ModulePointer = std::unique_ptr<void, ModuleRelease>;

// Loads the module (logging "LoadLibrary: <path>" under the place) and
// calls its export, whose call text is callText; the table it returns.
// Throws "LoadLibrary" or "GetProcAddress" with the place, or the guard's
// exception naming the module.
const void* loadModuleTable(const std::wstring& path, const char* exportName, const char* callText,
                            const char* place, ModulePointer& module);

// Copies size bytes of the module's table byte by byte through volatile
// reads, so that a bad table faults there; call it inside the guard.
void copyModuleBytes(const void* from, void* to, std::size_t size);

// Reads a text of the module; doubleNul reads a filter list up to its
// empty text, keeping the NULs between its texts. A text longer than 65536
// units is cut there. Null reads as empty.
std::wstring moduleText(const char16_t* text, bool doubleNul);

}  // namespace Plugin

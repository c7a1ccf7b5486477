#include "platform/os/module.h"

#include <dlfcn.h>

#include "platform/os/error.h"

namespace Platform {

ModuleHandle loadLibrary(const char* fileName) {
  ModuleHandle module = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) setLastError(ERROR_MOD_NOT_FOUND);
  return module;
}

void* getProcAddress(ModuleHandle module, const char* name) {
  dlerror();
  void* address = dlsym(module, name);
  if (address == nullptr) setLastError(ERROR_PROC_NOT_FOUND);
  return address;
}

void freeLibrary(ModuleHandle module) {
  if (module != nullptr) dlclose(module);
}

}  // namespace Platform

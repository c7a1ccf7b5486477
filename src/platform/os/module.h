#pragma once
// Shared libraries loaded at run time: the libraries the system loads by name
// (the script libraries, plugin modules). Failures leave a Win32 error as the
// thread's last error, so callers compose the usual exception texts.
namespace Platform {

using ModuleHandle = void*;

// Loads a library by file name (the system's search order applies to a bare
// name) with its symbols kept private to it. Null on failure, with the last
// error ERROR_MOD_NOT_FOUND.
ModuleHandle loadLibrary(const char* fileName);
// The address of an exported function; null when the library has none, with
// the last error ERROR_PROC_NOT_FOUND.
void* getProcAddress(ModuleHandle module, const char* name);
void freeLibrary(ModuleHandle module);

}  // namespace Platform

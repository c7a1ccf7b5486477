#include "system/version.h"

#ifndef TAVREN_VERSION
#error "TAVREN_VERSION comes from the build"
#endif

namespace System {

const wchar_t* programVersion() { return L"" TAVREN_VERSION; }

}  // namespace System

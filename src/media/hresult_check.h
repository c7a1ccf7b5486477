#pragma once
// Turns a failed layer call into the composed HRESULT exception.
#include "platform/os/error.h"
#include "system/exception.h"

namespace Media {

inline void checkHresult(Platform::HRESULT hr, const char* call, const char* place) {
  if (Platform::failed(hr)) throw System::makeHresultException(call, place, hr);
}

}  // namespace Media

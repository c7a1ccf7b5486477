#include "media/direct2d_service.h"

#include "system/exception.h"

namespace Media {

Direct2DService::Direct2DService() {
  constexpr const char* kPlace = "Media::Direct2DService::Direct2DService";
  Platform::HRESULT hr = Platform::D2d::createFactory(&factory);
  if (Platform::failed(hr)) throw System::makeHresultException("D2D1CreateFactory", kPlace, hr);
  hr = Platform::DWrite::createFactory(&writeFactory);
  if (Platform::failed(hr)) throw System::makeHresultException("DWriteCreateFactory", kPlace, hr);
  fontManager.registerFont(*writeFactory);
}

Direct2DService::~Direct2DService() {
  writeFactory.reset();
  factory.reset();
}

}  // namespace Media

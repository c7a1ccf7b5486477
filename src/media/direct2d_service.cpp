#include "media/direct2d_service.h"

#include "system/exception.h"

namespace Media {

Direct2DService::Direct2DService() {
  constexpr const char* kPlace = "Media::Direct2DService::Direct2DService";
  Platform::HRESULT hr = Platform::D2d::createFactory(&factory);
  System::checkHresult(hr, "D2D1CreateFactory", kPlace);
  hr = Platform::DWrite::createFactory(&writeFactory);
  System::checkHresult(hr, "DWriteCreateFactory", kPlace);
  fontManager.registerFont(*writeFactory);
}

Direct2DService::~Direct2DService() {
  writeFactory.reset();
  factory.reset();
}

}  // namespace Media

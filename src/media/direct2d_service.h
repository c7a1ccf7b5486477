#pragma once
// The Direct2D service: the installed fonts, the multi-threaded 2-D factory
// whose lock guards drawing into the shared device context, and the text
// factory.
#include <memory>

#include "media/font_manager.h"
#include "platform/d2d/d2d.h"
#include "platform/d2d/dwrite.h"
#include "system/service.h"

namespace Media {

class Direct2DService : public System::Service<Direct2DService> {
 public:
  Direct2DService();
  ~Direct2DService();
  Direct2DService(const Direct2DService&) = delete;
  Direct2DService& operator=(const Direct2DService&) = delete;

  FontManager fontManager;
  std::shared_ptr<Platform::D2d::Factory> factory;
  std::shared_ptr<Platform::DWrite::Factory> writeFactory;
};

// Mixin of classes that keep the service.
class Direct2DInstance {
 protected:
  Direct2DInstance() : service(Direct2DService::Get()) {}
  Direct2DService* service;
};

}  // namespace Media

#include "render/render_service.h"

namespace Render {

RenderService::RenderService() { Effect::neighbours().anchors = &anchorAccess_; }

RenderService::~RenderService() {
  if (Effect::neighbours().anchors == &anchorAccess_) Effect::neighbours().anchors = nullptr;
}

}  // namespace Render

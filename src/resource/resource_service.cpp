#include "resource/resource_service.h"

#include "media/drawing_resources.h"
#include "media/gpu_image.h"
#include "media/yuv_format.h"

namespace Resource {

ResourceService::ResourceService() {
  Media::setSharedResources({&shaderList, &samplerStates, &blendStates, &rasterizerStates});
  Media::setDrawingResources({&strokeStyles, &figurePaths, &figures, &transitions});
  Effect::neighbours().media = &mediaServices_;
}

ResourceService::~ResourceService() {
  if (Effect::neighbours().media == &mediaServices_) Effect::neighbours().media = nullptr;
  Media::setSharedResources({});
  Media::setDrawingResources({});
}

}  // namespace Resource

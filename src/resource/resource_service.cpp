#include "resource/resource_service.h"

#include "media/gpu_image.h"
#include "media/yuv_format.h"

namespace Resource {

ResourceService::ResourceService() {
  Media::setSharedResources({&shaderList, &samplerStates, &blendStates, &rasterizerStates});
  Effect::neighbours().media = &mediaServices_;
}

ResourceService::~ResourceService() {
  if (Effect::neighbours().media == &mediaServices_) Effect::neighbours().media = nullptr;
  Media::setSharedResources({});
}

}  // namespace Resource

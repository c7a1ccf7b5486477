#include "resource/resource_service.h"

#include "media/neighbours.h"

namespace Resource {

ResourceService::ResourceService()
    : lookupTables_{[this]() -> Media::ResourceBuffer& { return shuffledRampTable.get(); },
                    [this]() -> Media::ResourceBuffer& { return smoothNoiseTable.get(); }} {
  installed_.install(Media::neighbours().shared,
                     Media::SharedResources{&shaderList, &samplerStates, &blendStates, &rasterizerStates});
  installed_.install(Media::neighbours().drawing,
                     Media::DrawingResources{&strokeStyles, &figurePaths, &figures, &transitions});
  installed_.install(Effect::neighbours().media, &mediaServices_);
  installed_.install(Media::neighbours().lookupTables, &lookupTables_);
}

// Out of the ports before any list goes.
ResourceService::~ResourceService() { installed_.remove(); }

}  // namespace Resource

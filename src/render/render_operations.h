#pragma once
// What a render object does with its scope: collecting the objects whose
// effects apply, and running their effect chains with each effect's own
// object current.
#include <cstdint>
#include <memory>

#include "effect/render_context.h"

namespace Media {
class ResourceBuffer;
}
namespace Edit {
class Scene;
}
namespace Effect {
class EffectBase;
}

namespace Render {

Edit::Scene& getScene(const RenderObject& context);
// Makes the object current with its section at the context's frame.
void setCurrentObject(RenderObject& context, const std::shared_ptr<Edit::Object>& object);
// The layer count of a control object: 0 (or none) covers every layer below.
std::int32_t getLayerCount(const Edit::Object& object);

// The owner, then the filter objects below it up to the first non-filter.
void collectScopeObjects(RenderObject& context, std::uint8_t media);
// Appends the enclosing group controls that carry filters.
void collectGroupScope(RenderObject& context);
void prepareEffects(RenderObject& context);
std::unique_ptr<Media::ResourceBuffer> filterVideo(RenderObject& context, std::unique_ptr<Media::ResourceBuffer> image,
                                                   const Effect::EffectBase* after = nullptr);
std::unique_ptr<Media::ResourceBuffer> filterVideoWithoutAnchors(RenderObject& context,
                                                                 std::unique_ptr<Media::ResourceBuffer> image,
                                                                 const Effect::EffectBase* after,
                                                                 RenderObject* parent);
void drawFilterAnchors(RenderObject& context, std::int32_t width, std::int32_t height);
void controlEffects(RenderObject& context);
void outputVideo(RenderObject& context, Media::ResourceBuffer* image);
void drawOutputAnchors(RenderObject& context, std::int32_t width, std::int32_t height);
Effect::OutputView getOutputView(RenderObject& context);
FrameSampleRange getFrameSampleRange(const RenderObject& context);
// round(rate x frame x scale / videoRate), halves away from zero.
std::int64_t samplePositionOf(std::int32_t audioRate, std::int64_t frame, std::int32_t rate, std::int32_t scale);

}  // namespace Render

#pragma once
// What a render object does with its scope: collecting the objects whose
// effects apply, and running their effect chains with each effect's own
// object current.
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/audio_context.h"
#include "effect/render_context.h"
#include "system/left_out.h"

namespace Media {
class AudioBuffer;
class ResourceBuffer;
}  // namespace Media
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
// The last layer a control object covers.
std::int32_t getEndLayer(const Edit::Object& object);
bool hasName(const Effect::EffectBase& effect, const wchar_t* name);

// The group scopes that a walk has open, innermost last.
class GroupScopes {
 public:
  // At a layer: closes the scopes that end above it and, when any was open,
  // makes the innermost one left (or none) the current group.
  void advance(std::int32_t layer, std::shared_ptr<Edit::Object>& current);
  // Opens a group control's scope; it becomes the current group.
  void open(const std::shared_ptr<Edit::Object>& group, std::shared_ptr<Edit::Object>& current);

 private:
  struct Entry {
    std::shared_ptr<Edit::Object> object;
    std::int32_t end;
  };
  std::vector<Entry> entries_;
};

// The time control in effect during a walk: one at a time, over its range
// when its range flag is set, else over its own layer.
class TimeScope {
 public:
  bool isActive() const { return active_; }
  // At a layer: true when the active scope ends above it, which closes it.
  bool closesBefore(std::int32_t layer);
  void open(const Edit::Object& control);

 private:
  bool active_ = false;
  std::int32_t end_ = 0;
};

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
// The audio walk's twins: the enclosing audio group controls with filters;
// every enabled input and filter prepares; the enabled audio filters in
// turn (none left, or no samples, ends the chain); the scope owner's output
// mixes into the destination.
void collectGroupAudioScope(RenderAudioObject& context);
void prepareAudioEffects(RenderAudioObject& context);
std::unique_ptr<Media::AudioBuffer> filterAudio(RenderAudioObject& context, std::unique_ptr<Media::AudioBuffer> audio);
void outputAudio(RenderAudioObject& context, Media::AudioBuffer& audio);
// An audio object task: input, filters, output.
void renderAudioTask(RenderAudioObject& context);

// Hears what the current object's drawing or sound leaves out
// (system/left_out.h): logged once for each object and text, and named at
// the end of a running export with the frame it is missing from, and
// there only; outside an export the note's box is posted. None without an
// object.
System::LeftOut::Listener leftOutOf(const RenderObject& context);
// Tells that the current object was drawn with an image cut at the
// largest side: the log once for the object, and the end of a running
// export with the frame, under a heading of its own, as drawn cut rather
// than left out; outside an export its warning box once
// (Media::reportCut).
void reportDrawnCut(const RenderObject& context);

// round(rate x frame x scale / videoRate), halves away from zero.
std::int64_t samplePositionOf(std::int32_t audioRate, std::int64_t frame, std::int32_t rate, std::int32_t scale);

}  // namespace Render

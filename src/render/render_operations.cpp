#include "render/render_operations.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>

#include "edit/scene.h"
#include "edit/shown_frames.h"
#include "effect/effect_items.h"
#include "effects/builtin_effects.h"
#include "media/audio_buffer.h"
#include "media/cut_images.h"
#include "media/gpu_image.h"
#include "plugin/output_service.h"
#include "render/scene_lookup.h"
#include "system/code_budget.h"
#include "system/event_service.h"
#include "system/log.h"

namespace Render {

namespace {

using ObjectList = std::vector<std::shared_ptr<Edit::Object>>;

// Runs f(object, effect) for every enabled effect in scope that passes the
// filter, with that effect's object current; the starting object and its
// section come back afterwards, also when an effect throws.
template <typename Accept, typename F>
void forEachScopeEffect(RenderObject& context, Accept accept, F f) {
  if (!context.scopeObjects) return;
  const auto scope = context.scopeObjects;  // an effect may replace the list
  const auto saved = context.currentObject;
  const auto savedTiming = context.object;
  const SectionTime savedSection = context.section;
  struct Restore {
    RenderObject& c;
    const std::shared_ptr<Edit::Object>& o;
    const std::shared_ptr<Effect::ObjectTiming>& t;
    const SectionTime& s;
    ~Restore() {
      c.currentObject = o;
      c.object = t;
      c.section = s;
    }
  } restore{context, saved, savedTiming, savedSection};
  for (const auto& object : *scope) {
    for (const auto& effect : object->effects) {
      if (effect->disable != 0 || !accept(*effect)) continue;
      if (context.currentObject != object) setCurrentObject(context, object);
      if (!f(*object, *effect)) return;
    }
  }
}

}  // namespace

Edit::Scene& getScene(const RenderObject& context) { return static_cast<Edit::Scene&>(*context.scene); }

void setCurrentObject(RenderObject& context, const std::shared_ptr<Edit::Object>& object) {
  context.currentObject = object;
  context.object = object;
  if (object) SectionTime::set(context.section, *object, context.frame, context.framePosition);
}

std::int32_t getLayerCount(const Edit::Object& object) {
  const Effect::EffectItemLayerRange* range = object.getLayerRange();
  // Effects without their own accessor still carry the item.
  if (range == nullptr && !object.effects.empty()) {
    for (Effect::EffectItem* item : object.effects.front()->items) {
      if ((range = dynamic_cast<Effect::EffectItemLayerRange*>(item)) != nullptr) break;
    }
  }
  const std::int32_t count = range != nullptr ? range->value : 0;
  return count <= 0 ? Edit::kAllLayers : count;
}

std::int32_t getEndLayer(const Edit::Object& object) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{object.layer} + getLayerCount(object), INT_MAX));
}

bool hasName(const Effect::EffectBase& effect, const wchar_t* name) { return std::wstring(effect.name) == name; }

void GroupScopes::advance(std::int32_t layer, std::shared_ptr<Edit::Object>& current) {
  if (entries_.empty()) return;
  while (!entries_.empty() && entries_.back().end < layer) entries_.pop_back();
  current = entries_.empty() ? nullptr : entries_.back().object;
}

void GroupScopes::open(const std::shared_ptr<Edit::Object>& group, std::shared_ptr<Edit::Object>& current) {
  current = group;
  entries_.push_back({group, getEndLayer(*group)});
}

bool TimeScope::closesBefore(std::int32_t layer) {
  if (end_ == 0 || end_ >= layer || !active_) return false;
  active_ = false;
  end_ = 0;
  return true;
}

void TimeScope::open(const Edit::Object& control) {
  active_ = true;
  end_ = control.control != 0 ? getEndLayer(control) : control.layer;
}

void collectScopeObjects(RenderObject& context, std::uint8_t media) {
  auto list = std::make_shared<ObjectList>();
  list->push_back(context.currentObject);
  const Edit::Scene& scene = getScene(context);
  for (std::int32_t i = context.layer + 1; i <= scene.lastLayer; ++i) {
    const auto& object = findLayerObjectAtFrame(scene, i, context.frame, media);
    if (!object) continue;
    if (object->effects.front()->kind != Effect::kFilter) break;
    list->push_back(object);
  }
  context.scopeObjects = std::move(list);
}

namespace {
// Appends the group control and the enclosing ones, following their parent
// layers, that carry filters (a chain of two or more effects).
template <typename Control>
void appendGroupScope(RenderObject& context, const std::shared_ptr<Edit::Object>& group, std::uint8_t media,
                      bool (Effect::EffectBase::*hasMedia)() const) {
  if (!group) return;
  if (!context.scopeObjects) context.scopeObjects = std::make_shared<ObjectList>();
  auto& list = *context.scopeObjects;
  if (group->effects.size() >= 2) list.push_back(group);
  const auto parentOf = [](const Edit::Object& o) {
    const auto* control = dynamic_cast<const Control*>(o.effects.front().get());
    return control != nullptr ? control->parentLayer : -1;
  };
  std::int32_t p = parentOf(*group);
  const Edit::Scene& scene = getScene(context);
  while (p != -1) {
    const auto& object = findLayerObjectAtFrame(scene, p, context.frame, media);
    if (!object || !((*object->effects.front()).*hasMedia)()) break;
    if (std::wstring(object->effects.front()->name) != Control::kName) break;
    if (object->effects.size() >= 2) list.push_back(object);
    const std::int32_t next = parentOf(*object);
    if (next >= object->layer) break;  // a parent below its child would loop
    p = next;
  }
}
}  // namespace

void collectGroupScope(RenderObject& context) {
  appendGroupScope<Effect::GroupControl>(context, context.groupObject, Effect::kVideo, &Effect::EffectBase::hasVideo);
}

void prepareEffects(RenderObject& context) {
  forEachScopeEffect(
      context, [](const Effect::EffectBase& e) { return e.kind == Effect::kInput || e.kind == Effect::kFilter; },
      [&](Edit::Object&, Effect::EffectBase& e) {
        e.prepareVideo(context);
        return true;
      });
}

std::unique_ptr<Media::ResourceBuffer> filterVideo(RenderObject& context, std::unique_ptr<Media::ResourceBuffer> image,
                                                   const Effect::EffectBase* after) {
  bool skipping = after != nullptr;
  // The effect to start after may be no filter itself: a custom object's
  // input filters its image through what follows it.
  forEachScopeEffect(
      context,
      [after](const Effect::EffectBase& e) { return &e == after || (e.kind == Effect::kFilter && e.hasVideo()); },
      [&](Edit::Object&, Effect::EffectBase& e) {
        if (skipping) {
          if (&e == after) skipping = false;
          return true;
        }
        image = e.filterVideo(context, std::move(image));
        // A render that gives way stops between filters: a long chain of
        // them would keep an edit waiting for all.
        return image != nullptr && !System::CodeBudget::currentInterrupted();
      });
  return image;
}

std::unique_ptr<Media::ResourceBuffer> filterVideoWithoutAnchors(RenderObject& context,
                                                                 std::unique_ptr<Media::ResourceBuffer> image,
                                                                 const Effect::EffectBase* after,
                                                                 RenderObject* parent) {
  Anchor::AnchorList* const anchors = context.anchors;
  context.anchors = nullptr;
  struct Restore {
    RenderObject& c;
    Anchor::AnchorList* a;
    ~Restore() { c.anchors = a; }
  } restore{context, anchors};
  image = filterVideo(context, std::move(image), after);
  if (parent != nullptr && context.fixedSize) parent->fixedSize = true;
  return image;
}

void drawFilterAnchors(RenderObject& context, std::int32_t width, std::int32_t height) {
  if (context.anchors == nullptr) return;
  forEachScopeEffect(
      context, [](const Effect::EffectBase& e) { return e.kind == Effect::kFilter && e.hasVideo(); },
      [&](Edit::Object&, Effect::EffectBase& e) {
        e.drawAnchor(context, width, height);
        return true;
      });
}

void controlEffects(RenderObject& context) {
  forEachScopeEffect(
      context, [](const Effect::EffectBase& e) { return e.kind == Effect::kFilter; },
      [&](Edit::Object&, Effect::EffectBase& e) {
        e.controlVideo(context);
        return true;
      });
}

namespace {
// The scope owner's output effect, with the owner current while it runs.
template <typename F>
void withOwnerOutput(RenderObject& context, F f) {
  if (!context.scopeObjects || context.scopeObjects->empty()) return;
  const auto owner = context.scopeObjects->front();
  if (owner->effects.size() < 2) return;
  if (context.currentObject == owner) {
    f(*owner->effects[1]);
    return;
  }
  const auto saved = context.currentObject;
  const auto savedTiming = context.object;
  const SectionTime savedSection = context.section;
  setCurrentObject(context, owner);
  try {
    f(*owner->effects[1]);
  } catch (...) {
    context.currentObject = saved, context.object = savedTiming, context.section = savedSection;
    throw;
  }
  context.currentObject = saved, context.object = savedTiming, context.section = savedSection;
}
}  // namespace

void outputVideo(RenderObject& context, Media::ResourceBuffer* image) {
  if (image == nullptr && !context.vertexList) return;
  if (context.frameTarget == nullptr) return;
  withOwnerOutput(context, [&](Effect::EffectBase& output) {
    Media::ResourceBuffer empty;
    output.outputVideo(context, *context.frameTarget, image != nullptr ? *image : empty);
  });
}

void drawOutputAnchors(RenderObject& context, std::int32_t width, std::int32_t height) {
  if (context.anchors == nullptr) return;
  withOwnerOutput(context, [&](Effect::EffectBase& output) { output.drawAnchor(context, width, height); });
}

Effect::OutputView getOutputView(RenderObject& context) {
  if (context.currentObject && !context.currentObject->effects.empty() &&
      context.currentObject->effects.front()->kind == Effect::kControl)
    return context.currentObject->effects.front()->getOutputView(context);
  Effect::OutputView view;
  withOwnerOutput(context, [&](Effect::EffectBase& output) { view = output.getOutputView(context); });
  return view;
}

std::int64_t samplePositionOf(std::int32_t audioRate, std::int64_t frame, std::int32_t rate, std::int32_t scale) {
  // Exact in integers: halves away from zero.
  const std::int64_t num = static_cast<std::int64_t>(audioRate) * frame * scale;
  const std::int64_t den = rate;
  if (den <= 0) return 0;
  const std::int64_t q = num / den, r = num % den;
  if (2 * (r < 0 ? -r : r) >= den) return num < 0 ? q - 1 : q + 1;
  return q;
}

FrameSampleRange getFrameSampleRange(const RenderObject& context) {
  const Edit::Scene& scene = getScene(context);
  FrameSampleRange range;
  range.rate = scene.audioRate;
  range.position = samplePositionOf(scene.audioRate, context.frame, scene.rate, scene.scale);
  const std::int64_t next = samplePositionOf(scene.audioRate, std::int64_t{context.frame} + 1, scene.rate, scene.scale);
  range.count = static_cast<std::int32_t>(next - range.position);
  const std::int32_t start = context.object ? context.object->start : 0;
  range.offset = range.position - samplePositionOf(scene.audioRate, start, scene.rate, scene.scale);
  return range;
}

// The audio walk's twins.

void collectGroupAudioScope(RenderAudioObject& context) {
  appendGroupScope<Effect::GroupAudioControl>(context, context.groupAudioObject, Effect::kAudio,
                                              &Effect::EffectBase::hasAudio);
}

void prepareAudioEffects(RenderAudioObject& context) {
  forEachScopeEffect(
      context, [](const Effect::EffectBase& e) { return e.kind == Effect::kInput || e.kind == Effect::kFilter; },
      [&](Edit::Object&, Effect::EffectBase& e) {
        e.prepareAudio(context);
        return true;
      });
}

namespace {
bool hasSamples(const std::unique_ptr<Media::AudioBuffer>& audio) { return audio && audio->getSamples() > 0; }
}  // namespace

std::unique_ptr<Media::AudioBuffer> filterAudio(RenderAudioObject& context, std::unique_ptr<Media::AudioBuffer> audio) {
  forEachScopeEffect(
      context, [](const Effect::EffectBase& e) { return e.kind == Effect::kFilter && e.hasAudio(); },
      [&](Edit::Object&, Effect::EffectBase& e) {
        audio = e.filterAudio(context, std::move(audio));
        return hasSamples(audio);
      });
  return audio;
}

void outputAudio(RenderAudioObject& context, Media::AudioBuffer& audio) {
  if (context.destination == nullptr) return;
  withOwnerOutput(context, [&](Effect::EffectBase& output) { output.outputAudio(context, *context.destination, audio); });
}

void renderAudioTask(RenderAudioObject& context) {
  System::LeftOut::Listening leftOut(leftOutOf(context));
  std::unique_ptr<Media::AudioBuffer> audio = context.currentObject->effects.front()->inputAudio(context);
  if (hasSamples(audio)) audio = filterAudio(context, std::move(audio));
  if (hasSamples(audio)) outputAudio(context, *audio);
}

namespace {

// When the object met the text first: the round of the user's acts then
// (Event::EventService::userAct), and whether it is now. Told once for
// each round it was first met in, the text of a frame drawn again stays
// quiet, while an object that came with a later act (the same file
// dropped again) meets it in a round of its own. An object's entries go
// with it; their keys never name another object.
struct Meeting {
  bool first = false;
  std::uint64_t round = 0;
};
Meeting meet(const std::shared_ptr<Edit::Object>& object, const std::wstring& what) {
  static std::mutex mutex;
  static std::map<std::weak_ptr<Edit::Object>, std::map<std::wstring, std::uint64_t>, std::owner_less<>> met;
  constexpr std::size_t kPruneAt = 256;
  std::lock_guard lock(mutex);
  if (met.size() >= kPruneAt && met.count(object) == 0)
    std::erase_if(met, [](const auto& entry) { return entry.first.expired(); });
  const auto [entry, first] = met[object].try_emplace(what, Event::EventService::userAct());
  return {first, entry->second};
}

// Logs the object's text once, after what happened ("left out"), and
// notes it for the end of a running export. The round to tell it in; none
// when the export took it: its end is then the only place the user is
// told of it.
std::optional<std::uint64_t> tellMissing(const std::shared_ptr<Edit::Object>& object, std::int32_t frame,
                                         Plugin::OutputService::Missing why, const char* tag, const wchar_t* happened,
                                         const std::wstring& what) {
  const std::wstring name = Edit::shownObjectName(*object);
  const Meeting meeting = meet(object, what);
  if (meeting.first) {
    std::wstring line = what;
    std::replace(line.begin(), line.end(), L'\n', L' ');
    System::Log::warnW(tag, L"%s: %s : %s", happened, name.c_str(), line.c_str());
  }
  Plugin::OutputService* output = Plugin::OutputService::Get();
  if (output != nullptr && output->noteMissingPart(object.get(), why, name, what, frame)) return std::nullopt;
  return meeting.round;
}

}  // namespace

System::LeftOut::Listener leftOutOf(const RenderObject& context) {
  if (!context.currentObject || context.currentObject->effects.empty()) return {};
  return [object = context.currentObject, frame = context.frame](const System::LeftOut::Note& note) {
    if (const auto round = tellMissing(object, frame, Plugin::OutputService::Missing::LeftOut, "Render::leftOutOf",
                                       L"left out", note.what))
      System::LeftOut::postBox(note, *round);
  };
}

void reportDrawnCut(const RenderObject& context) {
  if (!context.currentObject) return;
  if (const auto round = tellMissing(context.currentObject, context.frame, Plugin::OutputService::Missing::DrawnCut,
                                     "Render::reportDrawnCut", L"drawn cut", Media::cutReason()))
    Media::reportCut(Edit::shownObjectWithFrames(*context.currentObject), *round);
}

}  // namespace Render

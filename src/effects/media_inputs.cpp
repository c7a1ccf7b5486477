#include "effects/media_inputs.h"

#include "effect/effect_service.h"
#include "effect/movement.h"
#include "effects/scene_model_inputs.h"

namespace Effect {

void usePlayableRange(EffectItemNumber& position) {
  if (defaultMovieRange != nullptr) position.setMovement(defaultMovieRange);
  position.movementListEditor = [](std::vector<MovementDefine*>& movements) {
    if (EffectService* registry = EffectService::Get()) movements.push_back(&registry->findMovement(L"再生範囲"));
  };
}

namespace {
// Points the playback state at the input's items.
template <typename T>
void bindPlayback(T& input, InputMovieEffect::MediaKind kind) {
  input.positionItem = &input.position;
  input.speedItem = &input.speed;
  input.fileItem = &input.file;
  input.loopItem = &input.loop;
  input.trackItem = &input.track;
  input.mediaKind = kind;
  input.speed.notify = input.file.notify = input.track.notify = true;
  usePlayableRange(input.position);
}
}  // namespace

MovieLoad::MovieLoad() : BuiltinEffectBase(kInput, kVideoAudio, kVideoAudio, L"") { bindPlayback(*this, kMediaVideo); }

AudioLoad::AudioLoad() : BuiltinEffectBase(kInput, kAudio, kAudio, L"") { bindPlayback(*this, kMediaAudio); }

SceneLoad::SceneLoad() : BuiltinEffectBase(kInput, kVideoAudio, kVideoAudio, L"") {
  positionItem = &position;
  speedItem = &speed;
  sceneItem = &scene;
  loopItem = &loop;
  speed.notify = scene.notify = true;
  usePlayableRange(position);
}

}  // namespace Effect

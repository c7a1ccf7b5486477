#include "effects/wave_image_input.h"

#include "effects/media_inputs.h"

namespace Effect {

WaveImageInput::WaveImageInput() : BuiltinEffectBase(kInput, kVideo, kVideo, L"カスタムオブジェクト") {
  positionItem = &position;
  speedItem = &speed;
  fileItem = &file;
  mediaKind = kMediaAudio;
  speed.notify = file.notify = true;
  usePlayableRange(position);
  for (EffectItemInteger* item : {&columns, &rows, &columnSpace, &rowSpace}) item->zeroLabel = L"---";
}

}  // namespace Effect

#pragma once
// Plain bases that built-in effects take beside their effect base: the
// playback state of media inputs with the items that hold their position,
// speed and source. (Outputs that mix sound take OutputAudioEffect from
// output_audio.h.)
#include <cstdint>

namespace Effect {

class EffectItem;
class EffectItemNumber;

// The media information of an input and the items that steer playback;
// the concrete class points the items at its own members.
class InputMovieEffect {
 public:
  enum MediaKind : std::uint8_t { kMediaVideo = 1, kMediaAudio = 2 };

  double mediaLength = 0;  // seconds
  double mediaRate = 0;    // frames per second; 0 for sound alone
  std::int32_t trackCount = 0;
  std::int32_t mediaGeneration = 0;  // 0: not read yet
  bool videoPresent = false;
  bool audioPresent = false;
  bool isYuy2 = false;
  bool isYc48 = false;
  EffectItemNumber* positionItem = nullptr;
  EffectItemNumber* speedItem = nullptr;
  EffectItem* fileItem = nullptr;
  EffectItem* sceneItem = nullptr;
  EffectItem* loopItem = nullptr;
  MediaKind mediaKind = kMediaVideo;
};

class InputMultiTrackMovieEffect : public InputMovieEffect {
 public:
  EffectItem* trackItem = nullptr;
};

}  // namespace Effect

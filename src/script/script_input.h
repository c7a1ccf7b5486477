#pragma once
// The custom object that the script engine hands the registry: each frame
// its script runs in a new instance and leaves the object's image.
#include <memory>
#include <string>

#include "effect/script_effect.h"

namespace Plugin {

class ScriptInputEffect final : public Effect::ScriptInput {
 public:
  using ScriptInput::ScriptInput;
  // The image the script leaves; none when it made none or failed (logged
  // at WARN), and the next frame runs it again.
  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override;
};

}  // namespace Plugin

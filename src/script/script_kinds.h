#pragma once
// The script kinds that the engine runs in a render, as the registry makes
// their instances: a custom object's script leaves the object's image, an
// animation effect's script works on it. Each frame the script runs in a
// new instance.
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

class ScriptFilterEffect final : public Effect::ScriptFilter {
 public:
  using ScriptFilter::ScriptFilter;
  // What the script leaves of the image; none when it failed (logged at
  // WARN): the object is missing from that frame only.
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
};

// The engine's instance of the prototype's kind; none for kinds that need
// none.
std::shared_ptr<Effect::ScriptEffect> createScriptEffect(const Effect::ScriptEffect& prototype);

}  // namespace Plugin

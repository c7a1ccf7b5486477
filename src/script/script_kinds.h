#pragma once
// The script kinds that the engine runs in a render, as the registry makes
// their instances: a custom object's script leaves the object's image, an
// animation effect's script works on it, a scene change's script draws the
// transition. Each frame the script runs in a new instance.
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

class SceneChangeScriptEffect final : public Effect::SceneChangeScript {
 public:
  using SceneChangeScript::SceneChangeScript;
  // Asks for the picture from before the object.
  void prepareVideo(Render::RenderObject& context) override;
  // The script gets a copy of that picture and the progress through the
  // object, and draws the transition into the frame; without the picture,
  // or when the script fails, a WARN line and the frame stays as it is.
  void controlVideo(Render::RenderObject& context) override;
  // The context's placement as it is.
  Effect::OutputView getOutputView(Render::RenderObject& context) override { return context.getPlacementView(); }
};

// The engine's instance of the prototype's kind; none for kinds that need
// none.
std::shared_ptr<Effect::ScriptEffect> createScriptEffect(const Effect::ScriptEffect& prototype);

}  // namespace Plugin

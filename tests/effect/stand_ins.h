#pragma once
// Stand-ins for the subsystems that build on the effect framework and do
// not exist yet: GPU and CPU images, the drawing resources, the image
// caches, the project's scenes, the extended colour filter, the script
// engine and the settings window's rows. Installed once for the whole test
// program (the font list is built once per process).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/effect_item.h"
#include "effect/movement.h"
#include "effect/neighbours.h"
#include "effect/number_item.h"

namespace Media {
class ResourceBuffer {
 public:
  explicit ResourceBuffer(std::wstring origin) : origin(std::move(origin)) {}
  std::wstring origin;  // what the image was made from
};
class AudioBuffer {};
class ImageBuffer {
 public:
  explicit ImageBuffer(std::wstring origin) : origin(std::move(origin)) {}
  std::wstring origin;
};
}  // namespace Media

namespace Window {
class WindowControlContainer {};
}  // namespace Window

namespace Component {
class EffectItemBaseControl {
 public:
  EffectItemBaseControl(Effect::ItemControlKind kind, Effect::EffectItem& item) : kind(kind), item(&item) {}
  Effect::ItemControlKind kind;
  Effect::EffectItem* item;
};
}  // namespace Component

namespace StandIn {

class Media : public Effect::MediaServices {
 public:
  Media();
  void getSortedFontList(std::vector<const Effect::FontDefinition*>& fonts) override;
  std::shared_ptr<Effect::EffectItemSelect::SharedList> getFigureList() override { return figures; }
  std::shared_ptr<::Media::ResourceBuffer> createFigureImage(std::int32_t figure,
                                                             const std::shared_ptr<Effect::SceneTiming>& scene,
                                                             std::int32_t width, std::int32_t height,
                                                             const System::RGBA& color, float lineWidth,
                                                             std::int32_t flag) override;
  std::shared_ptr<::Media::ResourceBuffer> cloneImage(const ::Media::ResourceBuffer& image) override;
  std::shared_ptr<::Media::ResourceBuffer> createFromImage(const ::Media::ImageBuffer& image) override;
  const std::vector<std::wstring>& getYuvTableNames() override { return yuvNames; }

  std::shared_ptr<Effect::EffectItemSelect::SharedList> figures;
  std::vector<std::wstring> yuvNames;
};

class Cache : public Effect::CacheServices {
 public:
  std::shared_ptr<::Media::ImageBuffer> getImage(const std::wstring& path) override;
  std::shared_ptr<::Media::ImageBuffer> getMovieFrame(const std::wstring& path, std::int32_t track,
                                                      double time) override;
  void preloadImage(const std::wstring& path) override { preloads.push_back(path); }
  void preloadMovieFrame(const std::wstring& path, std::int32_t track, double time) override;

  std::vector<std::wstring> readable;  // image paths that load
  std::vector<std::wstring> preloads;
  double lastTime = -1;
};

class Scenes : public Effect::SceneServices {
 public:
  std::wstring getSceneName(std::int32_t id) override;
  std::int32_t findSceneByName(const std::wstring& name) override;
  bool getSceneLength(std::int32_t id, SceneLength& length) override;

  struct Scene {
    std::wstring name;
    SceneLength length;
  };
  std::map<std::int32_t, Scene> scenes;
};

class Colors : public Effect::ColorServices {
 public:
  System::Bytes3 getItemColor(const Render::RenderObject&, const Effect::EffectItemColor&) override {
    return {10, 20, 30};
  }
};

class Controls : public Effect::ItemControlFactory {
 public:
  std::shared_ptr<Component::EffectItemBaseControl> createControl(Effect::ItemControlKind kind,
                                                                  Window::WindowControlContainer&,
                                                                  std::shared_ptr<Effect::EffectBase>&,
                                                                  Effect::EffectItem& item) override {
    return std::make_shared<Component::EffectItemBaseControl>(kind, item);
  }
};

// The installed stand-ins, reset to their starting contents by reset().
struct Installed {
  Media media;
  Cache cache;
  Scenes scenes;
  Colors colors;
  Controls controls;
  void reset();
};
Installed& installed();

// The eight built-in movements, registered under their names with the
// default pointers set, as the registry does at start-up.
struct Movements {
  Effect::NoMove noMove;
  Effect::MovieRange movieRange;
  Effect::LinearMove linear;
  Effect::LinearSpeed linearSpeed;
  Effect::InterpolationMove interpolation;
  Effect::InterpolationSpeed interpolationSpeed;
  Effect::RandomMove random;
  Effect::TeleportationMove teleport;
};
Movements& movements();

// A render context for an object on a scene at a frame.
struct Context {
  Context(std::int32_t start, std::int32_t end, std::vector<std::int32_t> boundaries = {}, std::int32_t rate = 30,
          std::int32_t scale = 1);
  // Moves the context to a frame position and fills its section position.
  Render::RenderObject& at(double position);
  Render::RenderObject context;
};

}  // namespace StandIn

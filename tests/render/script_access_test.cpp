// What scripts reach of rendering: the scene's size, the object on another
// layer at the frame, and the filters after the running one.
#include <gtest/gtest.h>

#include "edit/object.h"
#include "edit/scene.h"
#include "media/gpu_image.h"
#include "render/render_operations.h"
#include "render/script_access.h"

namespace {

class Input : public Effect::EffectBase {
 public:
  Input() : EffectBase(L"入力", Effect::kInput, Effect::kVideo) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<Input>(); }
};

class AudioInput : public Effect::EffectBase {
 public:
  AudioInput() : EffectBase(L"音声", Effect::kInput, Effect::kAudio) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<AudioInput>(); }
};

// Counts its runs and passes the image on.
class Counting : public Effect::EffectBase {
 public:
  Counting() : EffectBase(L"数える", Effect::kFilter, Effect::kVideo) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<Counting>(); }
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject&,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override {
    ++runs;
    return image;
  }
  int runs = 0;
};

std::shared_ptr<Edit::Object> place(Edit::Scene& scene, std::int32_t layer, std::int32_t start, std::int32_t end,
                                    std::shared_ptr<Effect::EffectBase> head) {
  auto object = std::make_shared<Edit::Object>(start, end, layer);
  object->effects.push_back(std::move(head));
  scene.insertObject(object, layer);
  return object;
}

TEST(ScriptAccessTest, AnotherLayersObjectMustBeginWithAnEnabledVideoInput) {
  auto scene = std::make_shared<Edit::Scene>(0, 0);
  scene->width = 640;
  scene->height = 360;
  auto shown = place(*scene, 1, 0, 20, std::make_shared<Input>());
  auto disabled = place(*scene, 2, 0, 20, std::make_shared<Input>());
  disabled->effects.front()->disable = 1;
  place(*scene, 3, 0, 20, std::make_shared<AudioInput>());
  place(*scene, 4, 0, 20, std::make_shared<Counting>());
  scene->updateLayers();

  Render::ScriptAccess access(nullptr);
  Render::RenderObject context;
  context.scene = scene;
  context.frame = 10;
  context.framePosition = 10;
  std::int32_t width = 0, height = 0;
  access.getSceneSize(context, width, height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 360);

  EXPECT_TRUE(access.selectLayerObject(context, 1));
  EXPECT_EQ(context.currentObject, shown);
  EXPECT_EQ(context.section.offset, 10) << "the section follows the object";
  for (std::int32_t layer : {2, 3, 4, 5, -1, 100000}) {
    Render::RenderObject other = context;
    other.currentObject.reset();
    EXPECT_FALSE(access.selectLayerObject(other, layer)) << layer;
  }
  context.frame = 30;
  EXPECT_FALSE(access.selectLayerObject(context, 1)) << "nothing covers the frame";
  EXPECT_EQ(access.takeBeforeImage(context), nullptr);
}

TEST(ScriptAccessTest, OnlyTheFiltersAfterTheRunningOneApply) {
  auto scene = std::make_shared<Edit::Scene>(0, 0);
  auto object = place(*scene, 1, 0, 20, std::make_shared<Input>());
  auto first = std::make_shared<Counting>();
  auto second = std::make_shared<Counting>();
  object->effects.push_back(first);
  object->effects.push_back(second);
  scene->updateLayers();
  Render::RenderObject context;
  context.scene = scene;
  Render::setCurrentObject(context, object);
  context.scopeObjects = std::make_shared<std::vector<std::shared_ptr<Edit::Object>>>(1, object);

  Render::ScriptAccess access(nullptr);
  auto image = access.filterAfter(context, std::make_unique<Media::ResourceBuffer>(), *first);
  EXPECT_NE(image, nullptr);
  EXPECT_EQ(first->runs, 0);
  EXPECT_EQ(second->runs, 1);
}

}  // namespace

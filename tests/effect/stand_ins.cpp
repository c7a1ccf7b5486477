#include "stand_ins.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "system/installer.h"
#include "system/setting_values.h"

namespace StandIn {

namespace {
class Font : public Effect::FontDefinition {
 public:
  explicit Font(std::wstring name) : name_(std::move(name)) {}
  const std::wstring& getName() const override { return name_; }

 private:
  std::wstring name_;
};

const std::vector<Font>& fonts() {
  static const std::vector<Font> list{Font(L"Arial"), Font(L"MS Gothic"), Font(L"Yu Gothic UI"), Font(L"游明朝")};
  return list;
}
}  // namespace

Media::Media() : yuvNames{L"BT.601", L"BT.709"} {
  figures = Effect::EffectItemSelect::SharedList::create();
  figures->insertName(0, L"背景");
  figures->insertName(1, L"円");
  figures->insertName(2, L"四角形");
  figures->insertName(3, L"三角形");
}

void Media::getSortedFontList(std::vector<const Effect::FontDefinition*>& list) {
  for (const auto& font : fonts()) list.push_back(&font);
}

std::shared_ptr<::Media::ResourceBuffer> Media::createFigureImage(std::int32_t figure,
                                                                  const std::shared_ptr<Effect::SceneTiming>&,
                                                                  std::int32_t width, std::int32_t height,
                                                                  const System::RGBA& color, float lineWidth,
                                                                  std::int32_t flag) {
  return std::make_shared<::Media::ResourceBuffer>(
      L"figure " + std::to_wstring(figure) + L" " + std::to_wstring(width) + L"x" + std::to_wstring(height) +
      (color == System::RGBA{1, 1, 1, 1} ? L" white" : L" coloured") + L" " +
      std::to_wstring(static_cast<int>(lineWidth)) + L" " + std::to_wstring(flag));
}

std::shared_ptr<::Media::ResourceBuffer> Media::cloneImage(const ::Media::ResourceBuffer& image) {
  return std::make_shared<::Media::ResourceBuffer>(L"copy of " + image.origin);
}

std::shared_ptr<::Media::ResourceBuffer> Media::createFromImage(const ::Media::ImageBuffer& image) {
  return std::make_shared<::Media::ResourceBuffer>(L"upload of " + image.origin);
}

std::shared_ptr<::Media::ImageBuffer> Cache::getImage(const std::wstring& path) {
  if (std::find(readable.begin(), readable.end(), path) == readable.end()) return {};
  return std::make_shared<::Media::ImageBuffer>(path);
}

std::shared_ptr<::Media::ImageBuffer> Cache::getMovieFrame(const std::wstring& path, std::int32_t, double time) {
  lastTime = time;
  return std::make_shared<::Media::ImageBuffer>(path);
}

void Cache::preloadMovieFrame(const std::wstring& path, std::int32_t, double time) {
  preloads.push_back(path);
  lastTime = time;
}

std::wstring Scenes::getSceneName(std::int32_t id) {
  const auto it = scenes.find(id);
  return it == scenes.end() ? std::wstring() : it->second.name;
}

std::int32_t Scenes::findSceneByName(const std::wstring& name) {
  for (const auto& [id, scene] : scenes) {
    if (scene.name == name) return id;
  }
  return -1;
}

bool Scenes::getSceneLength(std::int32_t id, SceneLength& length) {
  const auto it = scenes.find(id);
  if (it == scenes.end()) return false;
  length = it->second.length;
  return true;
}

void Installed::reset() {
  cache = Cache();
  scenes.scenes = {{0, {L"Root", {299, 30, 1}}}, {1, {L"Scene1", {59, 30, 1}}}, {2, {L"Mask scene", {119, 60, 1}}}};
}

Installed& installed() {
  static Installed all;
  return all;
}

Movements& movements() {
  static Movements all;
  return all;
}

namespace {
Effect::MovementBase& findByName(const std::wstring& name) {
  auto& m = movements();
  for (Effect::MovementBase* movement :
       std::initializer_list<Effect::MovementBase*>{&m.noMove, &m.movieRange, &m.linear, &m.linearSpeed,
                                                    &m.interpolation, &m.interpolationSpeed, &m.random,
                                                    &m.teleport}) {
    if (name == movement->name) return *movement;
  }
  throw System::makeException("Effect::EffectService::findMovement", "not found movement.");
}

class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    // What the setting service gives from style.conf.
    Setting::defaultFontFamily = L"Yu Gothic UI";
    auto& all = installed();
    all.reset();
    auto& neighbours = Effect::neighbours();
    installed_.install(neighbours.media, &all.media);
    installed_.install(neighbours.cache, &all.cache);
    installed_.install(neighbours.scenes, &all.scenes);
    installed_.install(neighbours.colors, &all.colors);
    installed_.install(neighbours.controls, &all.controls);
    auto& m = movements();
    Effect::defaultNoMove = &m.noMove;
    Effect::defaultLinearSpeed = &m.linearSpeed;
    Effect::defaultMovieRange = &m.movieRange;
    Effect::setMovementFinder(&findByName);
  }
  void TearDown() override { installed_.remove(); }

 private:
  System::Installer installed_;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new Environment);
}  // namespace

Context::Context(std::int32_t start, std::int32_t end, std::vector<std::int32_t> boundaries, std::int32_t rate,
                 std::int32_t scale) {
  context.scene = std::make_shared<Effect::SceneTiming>(Effect::SceneTiming{0, rate, scale});
  context.object = std::make_shared<Effect::ObjectTiming>(Effect::ObjectTiming{start, end, std::move(boundaries)});
  at(start);
}

Render::RenderObject& Context::at(double position) {
  context.framePosition = position;
  context.frame = static_cast<std::int32_t>(position);
  Render::SectionTime::set(context.section, *context.object, context.frame, position);
  return context;
}

}  // namespace StandIn

#include "script_frame_fixture.h"

#include <chrono>
#include <future>

#include "edit/scene.h"
#include "effect/effect_service.h"
#include "effects/builtin_effects.h"
#include "media/gpu_image.h"

namespace ScriptTest {

namespace {

template <typename T>
constexpr Effect::BuiltinEffect row() {
  return {T::kName, &Effect::registerBuiltin<T>};
}

// The script scan takes the row without registration.
constexpr Effect::BuiltinEffect kEffects[] = {
    row<Effect::VideoOutput>(),   row<Effect::ScriptEdit>(), row<Effect::GroupControl>(),
    row<Effect::CameraControl>(), row<Effect::TextInput>(),   row<Effect::CameraLight>(),
    row<Effect::SceneLoad>(),     row<Effect::ImageLoad>(),   row<Effect::MovieOutput>(),
    {nullptr, nullptr},
};

std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

}  // namespace

void ScriptFrameTest::start(const Files& files, std::int32_t size) {
  size_ = size;
  folders_.emplace();
  scriptFolder_ = folders_->appData() / "Script";
  std::string trusted;
  for (const auto& [name, source] : files) {
    // A name may put the file in a folder of the script folder.
    std::filesystem::create_directories((scriptFolder_ / name).parent_path());
    // A C module is copied as it is and asked about at the scan.
    if (name.ends_with(".so")) {
      TestSupport::writeFile(scriptFolder_ / name, source);
      continue;
    }
    const bool ownLanguage = source.starts_with("--script:");
    TestSupport::writeFile(scriptFolder_ / name, ownLanguage ? source : "--script:" + std::string(GetParam()) + "\n" + source);
    trusted += "[" + name + "]\r\ntrust=1\r\n";
  }
  TestSupport::writeFile(folders_->appData() / "module.ini", trusted);
  // The installed script files, empty.
  for (const char* kind : {"obj2", "anm2", "cam2", "scn2", "tra2"})
    TestSupport::writeFile(folders_->install() / (std::string("script.") + kind), "");
  trust_.emplace();
  input_.emplace();
  scripts_.emplace();
  services_.emplace(&effects);
  caches_.emplace();
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    Edit::Scene& scene = section.getScene();
    scene.clearAll();
    scene.width = scene.height = size;
    scene.rate = 30, scene.scale = 1, scene.audioRate = 48000;
  }
  render_.emplace();
}

void ScriptFrameTest::TearDown() {
  render_.reset();
  caches_.reset();
  services_.reset();
  scripts_.reset();
  input_.reset();
  trust_.reset();
  folders_.reset();
  // A task that throws is logged by its worker and leaves its frame unfinished.
  for (const auto& entry : log_.ofType("ERROR"))
    if (entry.tag == "Worker::WorkerThread::processTask") ADD_FAILURE() << entry.message;
  MediaGpuTest::TearDown();
}

std::shared_ptr<Edit::Object> ScriptFrameTest::addObject(const std::wstring& name, std::int32_t layer,
                                                         std::int32_t start, std::int32_t end) {
  Edit::UpdateSection section = edit().beginUpdate();
  section.layersChanged = 1;
  return section.getScene().createObject(name, layer, start, end);
}

Effect::EffectBase& ScriptFrameTest::addFilter(Edit::Object& object, const std::wstring& name) {
  Edit::UpdateSection section = edit().beginUpdate();
  section.layersChanged = 1;
  std::shared_ptr<Effect::EffectBase> filter = Effect::EffectService::Get()->createEffect(name);
  if (filter == nullptr) throw std::runtime_error("no such effect");
  object.effects.push_back(filter);
  return *filter;
}

std::vector<float> ScriptFrameTest::renderFrame(std::int32_t frame) {
  auto done = std::make_shared<std::promise<std::vector<float>>>();
  auto result = done->get_future();
  render().videoWorker.requestRenderingFrame(
      Render::RenderTaskType::Other, frame,
      [done](std::int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) { done->set_value(pixels(*target.texture)); });
  if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) throw std::runtime_error("no frame");
  return result.get();
}

std::array<float, 4> ScriptFrameTest::at(const std::vector<float>& pixels, std::int32_t x, std::int32_t y) const {
  const std::size_t i = (static_cast<std::size_t>(y) * size_ + x) * 4;
  return {pixels.at(i), pixels.at(i + 1), pixels.at(i + 2), pixels.at(i + 3)};
}

void expectColor(const std::array<float, 4>& actual, const std::array<float, 4>& expected, const char* what) {
  for (int c = 0; c < 4; ++c)
    EXPECT_NEAR(actual[c], expected[c], 4e-3f) << what << ": channel " << c << " of (" << actual[0] << ", "
                                               << actual[1] << ", " << actual[2] << ", " << actual[3] << ")";
}

}  // namespace ScriptTest

#include "edit/fixture.h"

#include <fstream>

#include "effect/neighbours.h"
#include "platform/os/neighbours.h"
#include "platform/os/system_info.h"

namespace EditTest {

namespace {

template <typename T>
constexpr Effect::BuiltinEffect row() {
  return {T::kName, &Effect::registerBuiltin<T>};
}

constexpr Effect::BuiltinEffect kStandIns[] = {
    row<Figure>(),        row<FrameBuffer>(), row<AudioFile>(),    row<MovieFile>(),   row<VideoOutput>(),
    row<AudioOutput>(),   row<MovieOutput>(), row<SimpleOutput>(), row<ParticleOutput>(), row<Blur>(),
    row<Glow>(),          row<Echo>(),        row<Fade>(),         row<Light>(),       row<GroupControl>(),
    row<CameraControl>(), row<SceneChange>(),
};

void plainDesktop(Platform::SystemMetrics& metrics) { metrics = {}; }

std::span<const Effect::BuiltinEffect> standIns() { return kStandIns; }

}  // namespace

const Effect::EffectDefine* ParticleOutput::getDefaultInputEffect() {
  return &Effect::EffectService::Get()->findEffect(Figure::kName);
}

std::vector<std::wstring> chainNames(const Edit::Object& object) {
  std::vector<std::wstring> names;
  for (const auto& effect : object.effects) names.emplace_back(effect->name);
  return names;
}

EditFixture::EditFixture() {
  installed_.install(Platform::neighbours().desktopMetrics, &plainDesktop);
  installed_.install(Effect::neighbours().builtinEffects, &standIns);
  write(folders_.install() / "style.conf", "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=20\nListItemHeight=20\n");
  startServices();
}

EditFixture::~EditFixture() {
  stopServices();
  installed_.remove();
}

void EditFixture::startServices() {
  settings_.emplace();
  translate_.emplace();
  events_.emplace();
  registry_.emplace();
  undo_.emplace();
  edit_.emplace();
}

void EditFixture::stopServices() {
  edit_.reset();
  undo_.reset();
  registry_.reset();
  events_.reset();
  translate_.reset();
  settings_.reset();
}

void EditFixture::restart(const std::string& mainIni) {
  stopServices();
  write(appData() / "tavren2.ini", mainIni);
  startServices();
}

void EditFixture::write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::shared_ptr<Edit::Object> EditFixture::place(const wchar_t* effect, std::int32_t layer, std::int32_t start,
                                                 std::int32_t end) {
  Edit::UpdateSection section = edit().beginUpdate();
  section.layersChanged = true;
  return section.getScene().createObject(effect, layer, start, end);
}

std::shared_ptr<Edit::Object> EditFixture::placeRecorded(const wchar_t* effect, std::int32_t layer,
                                                         std::int32_t start, std::int32_t end) {
  Edit::UpdateSection section = edit().beginUpdate();
  section.layersChanged = true;
  section.recordUndo();
  auto object = section.getScene().createObject(effect, layer, start, end);
  undo().pushObjectUndoCreate(object);
  return object;
}

void EditFixture::setMovement(Edit::Object& object, const wchar_t* movement) {
  Effect::MovementBase* found = &Effect::findMovement(movement);
  const auto points = static_cast<std::int32_t>(object.boundaries.size()) + 2;
  object.forEachNumberItem([&](Effect::EffectItemNumber& item) {
    item.setMovement(found);
    item.resizeValues(points);
  });
}

}  // namespace EditTest

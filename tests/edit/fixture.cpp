#include "edit/fixture.h"

#include <fstream>

#include "effect/neighbours.h"
#include "platform/os/neighbours.h"
#include "platform/os/system_info.h"

namespace EditTest {

namespace {

using TestSupport::builtinRow;

constexpr Effect::BuiltinEffect kStandIns[] = {
    builtinRow<Figure>(),       builtinRow<FrameBuffer>(),    builtinRow<AudioFile>(),     builtinRow<MovieFile>(),
    builtinRow<VideoOutput>(),  builtinRow<AudioOutput>(),    builtinRow<MovieOutput>(),   builtinRow<SimpleOutput>(),
    builtinRow<ParticleOutput>(), builtinRow<Blur>(),         builtinRow<Glow>(),          builtinRow<Echo>(),
    builtinRow<Fade>(),         builtinRow<Light>(),          builtinRow<GroupControl>(),  builtinRow<CameraControl>(),
    builtinRow<SceneChange>(),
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
  write(folders_.install() / "style.conf", "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=20\nListItemHeight=20\n");
  startServices();
}

EditFixture::~EditFixture() {
  stopServices();
  installed_.remove();
}

void EditFixture::startServices() {
  settings_.emplace();
  services_.emplace(&standIns);
}

void EditFixture::stopServices() {
  services_.reset();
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

#include "setting_fixture.h"

#include <array>
#include <fstream>

#include "platform/ui/window.h"
#include "window/window_service.h"

namespace ComponentTest {
namespace {

constexpr std::array kEffects{TestSupport::builtinRow<Everything>(), TestSupport::builtinRow<Output>(),
                              TestSupport::builtinRow<Blur>(),       TestSupport::builtinRow<Glow>(),
                              TestSupport::builtinRow<Echo>(),       TestSupport::builtinRow<Change>()};

std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

}  // namespace

SettingFixture::SettingFixture() : SettingFixture(&effects) {}

SettingFixture::SettingFixture(TestSupport::EditServices::Builtins registry) {
  startWindows();
  // The display activates the shown window once its events are served.
  pumpUntil([this] { return Platform::Ui::getActiveWindow() == service().getWindow(); });
  services_.emplace(registry);
  window_ = std::make_unique<Component::SettingComponent>();
  show();
}

SettingFixture::~SettingFixture() {
  window_.reset();
  services_.reset();
}

std::size_t SettingFixture::undoCount() const {
  const Undo::UndoHistory* history = Undo::UndoService::Get()->history;
  return history != nullptr ? history->groups.size() - history->undoneCount : 0;
}

std::shared_ptr<Edit::Object> SettingFixture::place(std::int32_t layer, std::int32_t start, std::int32_t end,
                                                    std::initializer_list<const wchar_t*> filters) {
  Edit::UpdateSection section = edit().beginUpdate();
  section.layersChanged = true;
  std::shared_ptr<Edit::Object> object = section.getScene().createObject(Everything::kName, layer, start, end);
  for (const wchar_t* filter : filters) Edit::EffectManager::addEffectByName(*object, filter, nullptr);
  return object;
}

void SettingFixture::focus(const std::shared_ptr<Edit::Object>& object) { edit().setFocusObject(object); }

Component::EffectItemBaseControl* SettingFixture::row(const Effect::EffectItem& item) {
  for (const auto& panel : window().panels) {
    if (auto* found = panel->findItemControl(&item)) return found;
  }
  return nullptr;
}

void SettingFixture::dump(const std::string& path) {
  const Window::Rect r{0, 0, 1920, 1080};
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << r.width << " " << r.height << "\n255\n";
  for (std::int32_t y = 0; y < r.height; ++y) {
    for (std::int32_t x = 0; x < r.width; ++x) {
      const std::uint32_t p = pixel(x, y);
      out.put(static_cast<char>(p >> 16 & 0xff)).put(static_cast<char>(p >> 8 & 0xff)).put(static_cast<char>(p & 0xff));
    }
  }
}

void SettingFixture::show() {
  service().updateLayout();
  window().procMove();
  window().procPaint();
}

}  // namespace ComponentTest

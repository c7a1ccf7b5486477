#include "panel_fixture.h"

#include "platform/ui/synthetic_input.h"

namespace PanelTest {

namespace S = Platform::Ui::Synthetic;
namespace Ui = Platform::Ui;

namespace {
using TestSupport::builtinRow;
constexpr Effect::BuiltinEffect kStandIns[] = {
    builtinRow<Figure>(),      builtinRow<Text>(),         builtinRow<Movie>(),       builtinRow<Sound>(),
    builtinRow<VideoOutput>(), builtinRow<AudioOutput>(),  builtinRow<MovieOutput>(), builtinRow<Blur>(),
    builtinRow<CameraEffect>(), builtinRow<Camera>(),      builtinRow<Group>(),
};
}  // namespace

std::span<const Effect::BuiltinEffect> standIns() { return kStandIns; }

PanelFixture::PanelFixture() = default;

std::shared_ptr<Edit::Object> PanelFixture::place(const wchar_t* effect, std::int32_t layer, std::int32_t start,
                                                  std::int32_t end) {
  Edit::UpdateSection section = edit().beginUpdate();
  section.layersChanged = true;
  return section.getScene().createObject(effect, layer, start, end);
}

void PanelFixture::show(Window::WindowClient& client) {
  if (!client.isVisible()) client.setVisible(true);
  service().updateLayout();
}

void PanelFixture::click(std::int32_t x, std::int32_t y) {
  S::mouseMove(window(), x, y);
  S::mousePress(window(), Ui::WM_LBUTTONDOWN, x, y);
  S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, x, y);
}

}  // namespace PanelTest

namespace PanelTest {

const MenuRecorder::Entry* MenuRecorder::find(const std::wstring& text) const {
  for (const Entry& entry : entries)
    if (entry.text == text) return &entry;
  for (const auto& sub : subMenus)
    if (const Entry* found = sub->find(text)) return found;
  return nullptr;
}

const Window::MenuBuilder::ItemState* MenuRecorder::state(const std::wstring& text) const {
  const Entry* entry = find(text);
  return entry != nullptr ? &entry->state : nullptr;
}

bool MenuRecorder::run(const std::wstring& text) const {
  const Entry* entry = find(text);
  if (entry == nullptr || !entry->command) return false;
  entry->command();
  return true;
}

}  // namespace PanelTest

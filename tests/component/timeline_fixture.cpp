#include "timeline_fixture.h"

#include "dialog/installed_ui.h"
#include "edit/neighbours.h"
#include "platform/ui/input.h"
#include "platform/ui/synthetic_input.h"
#include "support/stand_in_effect.h"
#include "system/setting_service.h"
#include "timeline_effects.h"

namespace TimelineTest {

namespace {

namespace S = Platform::Ui::Synthetic;
using TestSupport::builtinRow;

constexpr Effect::BuiltinEffect kStandIns[] = {
    builtinRow<EditTest::Figure>(),       builtinRow<EditTest::AudioFile>(),   builtinRow<EditTest::MovieFile>(),
    builtinRow<EditTest::VideoOutput>(),  builtinRow<EditTest::AudioOutput>(), builtinRow<EditTest::MovieOutput>(),
    builtinRow<EditTest::Blur>(),         builtinRow<EditTest::Echo>(),        builtinRow<EditTest::GroupControl>(),
    builtinRow<WaveInput>(),              builtinRow<TextInput>(),             builtinRow<AlignedInput>(),
};

std::span<const Effect::BuiltinEffect> standIns() { return kStandIns; }

}  // namespace

TimelineFixture::TimelineFixture() {
  services_.emplace(&standIns);
  installed_.install(Edit::neighbours().ui, Dialog::commandDialogs());
  timeline_ = std::make_unique<Component::EditComponent>();
  service().updateLayout();
  setZoom(100000);
}

TimelineFixture::~TimelineFixture() {
  timeline_.reset();
  installed_.remove();
  services_.reset();
}

std::shared_ptr<Edit::Object> TimelineFixture::place(const wchar_t* effect, std::int32_t layer, std::int32_t start,
                                                     std::int32_t end) {
  std::shared_ptr<Edit::Object> object;
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    object = section.getScene().createObject(effect, layer, start, end);
  }
  timeline().updateView(-1);
  return object;
}

void TimelineFixture::setZoom(std::int32_t value) {
  Edit::FrameZoom zoom;
  zoom.isStep = &Edit::FrameZoom::isTableStep;
  zoom.set(value);
  timeline().setZoom(zoom);
  timeline().updateView(-1);
}

std::int32_t TimelineFixture::xOf(std::int32_t frame, std::int32_t dx) {
  return area().fullRect.x + timeline().view().left(frame) + dx;
}

std::int32_t TimelineFixture::yOf(std::int32_t layer, std::int32_t dy) {
  const Component::TimelineView v = timeline().view();
  return area().fullRect.y + v.rowTop(layer) + (dy < 0 ? (6 + v.layerHeight) / 2 : dy);
}

void TimelineFixture::moveTo(std::int32_t x, std::int32_t y, std::uint32_t modifiers, bool held) {
  S::mouseMove(window(), x, y, modifiers, held);
}

void TimelineFixture::press(std::int32_t x, std::int32_t y, std::uint32_t modifiers) {
  moveTo(x, y, modifiers);
  S::mousePress(window(), Platform::Ui::WM_LBUTTONDOWN, x, y, modifiers);
}

void TimelineFixture::release(std::int32_t x, std::int32_t y, std::uint32_t modifiers) {
  S::mouseRelease(window(), Platform::Ui::WM_LBUTTONDOWN, x, y, modifiers);
}

void TimelineFixture::dragTo(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                             std::uint32_t modifiers, int steps) {
  press(x0, y0, modifiers);
  advance(1000);  // past the double-click time: the press is a drag at once
  for (int step = 1; step <= steps; ++step) {
    moveTo(x0 + (x1 - x0) * step / steps, y0 + (y1 - y0) * step / steps, modifiers, true);
  }
  release(x1, y1, modifiers);
  advance(1000);
}

void TimelineFixture::click(std::int32_t x, std::int32_t y, std::uint32_t modifiers) {
  press(x, y, modifiers);
  release(x, y, modifiers);
  advance(1000);
}

void TimelineFixture::holdKey(std::uint32_t key) {
  S::keyPress(window(), key);
  S::flushInput();
}

void TimelineFixture::releaseKey(std::uint32_t key) {
  S::keyRelease(window(), key);
  S::flushInput();
}

std::size_t TimelineFixture::undoSteps() const {
  const Undo::UndoHistory& history = Edit::EditService::Get()->getCurrentScene()->undoHistory;
  return history.groups.size() - history.undoneCount;
}

std::uint32_t colorEntry(const char* key, std::size_t entry) {
  const auto parts = Setting::SettingService::Get()->colorSection.getValue(key).split(',');
  const System::RGBA c = parts.at(std::min(entry, parts.size() - 1)).toRGBA();
  const auto byte = [](float v) { return static_cast<std::uint32_t>(v * 255.0f + 0.5f); };
  return byte(c.a) << 24 | byte(c.r * c.a) << 16 | byte(c.g * c.a) << 8 | byte(c.b * c.a);
}

void expectOver(std::uint32_t pixel, const char* top, const char* below) {
  expectOver(pixel, top, colorEntry(below));
}

void expectOver(std::uint32_t pixel, const char* top, std::uint32_t below) { expectOver(pixel, colorEntry(top), below); }

void expectOver(std::uint32_t pixel, std::uint32_t top, std::uint32_t below) {
  const std::uint32_t src = top, dst = below;
  const double alpha = static_cast<double>(src >> 24) / 255.0;
  for (int shift = 0; shift < 24; shift += 8) {
    const double s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    EXPECT_NEAR(static_cast<double>((pixel >> shift) & 0xFF), s + d * (1 - alpha), 2.0)
        << std::hex << top << " over " << below << ", channel " << shift / 8;
  }
}

std::uint32_t blend(std::uint32_t top, std::uint32_t below, double coverage) {
  const double alpha = static_cast<double>(top >> 24) / 255.0 * coverage;
  std::uint32_t result = 0xFF000000;
  for (int shift = 0; shift < 24; shift += 8) {
    const double s = ((top >> shift) & 0xFF) * coverage, d = (below >> shift) & 0xFF;
    result |= static_cast<std::uint32_t>(s + d * (1 - alpha) + 0.5) << shift;
  }
  return result;
}

}  // namespace TimelineTest

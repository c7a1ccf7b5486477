#include "component/level_meter_control.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "control/widget_paint.h"
#include "render/render_service.h"
#include "resource/resource_service.h"

namespace Component {

namespace {

using Brushes = Window::WindowBrushSet;

std::int32_t roundHalfAway(double v) { return static_cast<std::int32_t>(std::lround(v)); }

struct Thresholds {
  std::int32_t red = -3, yellow = -20;
};

Thresholds thresholds() {
  Render::RenderService* render = Render::RenderService::Get();
  if (render == nullptr) return {};
  return {render->moviePlayer.levelMeterThresholdRed, render->moviePlayer.levelMeterThresholdYellow};
}

// The lit and unlit colours of a zone.
struct Zone {
  std::size_t lit, unlit;
};
constexpr Zone kGreen{Brushes::LevelMeterGreen, Brushes::LevelMeterGreenPeak};
constexpr Zone kYellow{Brushes::LevelMeterYellow, Brushes::LevelMeterYellowPeak};
constexpr Zone kRed{Brushes::LevelMeterRed, Brushes::LevelMeterRedPeak};

}  // namespace

LevelMeterControl::LevelMeterControl(Window::WindowControlContainer& container)
    : WindowControlRenderTarget(container, 0, 0, 0, 0) {}

void LevelMeterControl::setLevels(const Render::LevelRecord& record) {
  levels = record;
  if (visible) procPaint();
}

std::int32_t LevelMeterControl::levelHeight(float decibel) const {
  return roundHalfAway(meterHeight * std::clamp((60.0 + decibel) / 60.0, 0.0, 1.0));
}

void LevelMeterControl::procMove() {
  const std::int32_t w = fullRect.width, h = fullRect.height;
  meterHeight = h < 2 ? 1 : h;
  baseline = h;
  barWidth = std::max((w - 6) / 2, 1);
  bar1Left = 2;
  bar2Left = barWidth + 4;
  markerThickness = h / 200 >= 4 ? h / 200 : 3;
  const Thresholds t = thresholds();
  const auto thresholdHeight = [this](std::int32_t db) {
    return roundHalfAway(meterHeight * (std::clamp(db, -60, 0) + 60) / 60.0);
  };
  yellowHeight = thresholdHeight(t.yellow);
  redHeight = thresholdHeight(t.red);
}

void LevelMeterControl::drawBar(std::int32_t left, const Render::LevelRecord::Channel& channel) {
  const float x0 = static_cast<float>(left), x1 = static_cast<float>(left + barWidth);
  const auto band = [&](std::int32_t from, std::int32_t to, std::size_t brush) {
    if (to <= from) return;
    fillRectangle(x0, static_cast<float>(baseline - to), x1, static_cast<float>(baseline - from), Control::brush(brush));
  };
  const std::int32_t e = levelHeight(channel.level);
  const std::int32_t Y = yellowHeight, R = redHeight, H = meterHeight;
  const Zone zones[3] = {kGreen, kYellow, kRed};
  const std::int32_t bounds[4] = {0, Y, R, H};
  for (int z = 0; z < 3; ++z) {
    const std::int32_t from = bounds[z], to = bounds[z + 1];
    const std::int32_t lit = std::clamp(e, from, to);
    band(from, lit, zones[z].lit);
    band(lit, to, zones[z].unlit);
  }
  for (std::int32_t db = -5; db >= -55; db -= 5) {
    const float y = static_cast<float>(baseline - levelHeight(static_cast<float>(db)));
    fillRectangle(x0, y, x1, y + 1, Control::brush(Brushes::Background));
  }
  const auto marker = [&](std::int32_t m, std::size_t brush) {
    band(std::max(m - markerThickness, 0), m, brush);
  };
  const std::int32_t held = levelHeight(channel.hold);
  marker(held, held < Y ? kGreen.lit : held < R ? kYellow.lit : kRed.lit);
  marker(levelHeight(channel.rms), Brushes::Background);
}

void LevelMeterControl::drawLabels() {
  Resource::ResourceService* resources = Resource::ResourceService::Get();
  if (resources == nullptr) return;
  Resource::TextFormat& format = resources->textFormats[Resource::TextFormatList::LevelMeter];
  for (std::int32_t n = 0; n >= -55; n -= 5) {
    const Control::MeasuredText text = Control::measureText(format, std::to_wstring(n));
    const float x = static_cast<float>(fullRect.width - text.width - 1);
    const float y = static_cast<float>(baseline - levelHeight(static_cast<float>(n)));
    const float offsets[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    for (const auto& o : offsets) Control::drawText(*this, text, x + o[0], y + o[1], Control::brush(Brushes::Background));
    Control::drawText(*this, text, x, y, Control::brush(Brushes::Text));
  }
}

void LevelMeterControl::procPaint() {
  Control::paintFrame(*this, [this] {
    fill(Control::brush(Brushes::Background));
    drawBar(bar1Left, levels.channels[0]);
    drawBar(bar2Left, levels.channels[1]);
    Render::RenderService* render = Render::RenderService::Get();
    if (hovered && render != nullptr && render->moviePlayer.isPlaying()) drawLabels();
  });
}

}  // namespace Component

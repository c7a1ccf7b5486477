#include "component/side_panel.h"

#include "resource/resource_service.h"
#include "system/setting_service.h"
#include "window/window_service.h"
#include "system/setting_values.h"

namespace Component {

SidePanelComponent::SidePanelComponent(std::string windowId, std::wstring title, const DefaultPlacement& defaults)
    : WindowClientRenderTarget(std::move(windowId), std::move(title), defaults), container(&bounds, &bounds, depth) {}

void SidePanelComponent::procPaint() {
  if (!isVisible() || bounds.width <= 0 || bounds.height <= 0) return;
  DrawScope scope(*this, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height, true);
  fill(windowService->brushSet[Window::WindowBrushSet::Background]);
  for (Window::WindowControl* child : container.children) child->procPaint();
}

Window::WindowClient::MinimumSize listMinimumSize() {
  return {8 * Setting::listItemHeight, Setting::titleHeaderHeight + 2 + 3 * (Setting::listItemHeight + 2)};
}

void loadConfig(System::Config& section, std::optional<System::Config::Saver>& saver) {
  if (System::IniFile* settings = Setting::getMainIniFile()) {
    section.load(*settings);
    saver.emplace(section, *settings);
  } else {
    section.load(System::IniFile());
  }
}

void paintListRow(Window::WindowControlRenderTarget& row, std::size_t background, Platform::D2d::Bitmap& icon,
                  const std::wstring& name, std::int32_t nameWidth, bool disabled) {
  Control::paintFrame(row, [&] {
    const std::int32_t h = Setting::listItemHeight;
    const auto f = [](std::int32_t v) { return static_cast<float>(v); };
    row.fillRectangle(0, 0, f(row.fullRect.width), f(h), Control::brush(background));
    const Platform::D2d::RectF square{f(row.origin.x + 3), f(row.origin.y + 3), f(row.origin.x + h - 3),
                                      f(row.origin.y + h - 3)};
    row.target->drawBitmap(icon, &square, 1.0f, Platform::D2d::InterpolationMode::Linear, nullptr);
    Resource::ResourceService* resources = Resource::ResourceService::Get();
    const Control::MeasuredText text = Control::measureTrimmed(
        resources->textFormats[Resource::TextFormatList::Control], name, std::max(0, nameWidth));
    Control::drawText(row, text, f(h), f((h - text.height) / 2),
                      Control::brush(disabled ? Window::WindowBrushSet::TextDisable : Window::WindowBrushSet::Text));
    // The gap colour is translucent: on the background, never on itself.
    row.fillRectangle(0, f(h), f(row.fullRect.width), f(row.fullRect.height),
                      Control::brush(Window::WindowBrushSet::Background));
    row.fillRectangle(0, f(h), f(row.fullRect.width), f(row.fullRect.height),
                      Control::brush(Window::WindowBrushSet::Grouping));
  });
}

}  // namespace Component

#include "component/log_component.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <regex>

#include "control/widget_paint.h"
#include "dialog/settings_dialogs.h"
#include "edit/edit_service.h"
#include "media/stroke_styles.h"
#include "system/clipboard.h"
#include "system/logger.h"
#include "system/setting_values.h"
#include "system/text.h"
#include "window/window_service.h"

namespace Component {
namespace {

constexpr std::uint32_t kPollPeriod = 200;

const Window::WindowClient::DefaultPlacement kPlacement{0, 0.7f, 1, 1, 4, false};

System::Logger* logger() { return System::Logger::Get(); }

bool isPlaying() {
  Edit::EditService* edit = Edit::EditService::Get();
  return edit != nullptr && edit->getCurrentScene() != nullptr && edit->getCurrentScene()->playing;
}

}  // namespace

LogViewControl::LogViewControl(LogComponent& panel, Window::WindowControlContainer& container, std::int32_t top,
                               std::int32_t right)
    : WindowControlRenderTarget(container, 0, top, right, 0), owner(panel) {
  lineHeight = std::max(1, static_cast<std::int32_t>(std::ceil(textFormat(Resource::TextFormatList::Log).getHeight())));
}

LogViewControl::~LogViewControl() { setActive(false); }

std::wstring LogViewControl::toDisplayText(const std::string& line) {
  static const std::regex lambda("<lambda.+?>::operator \\(\\)");
  return System::toWide(std::regex_replace(line, lambda, "<lambda>"));
}

void LogViewControl::setActive(bool active) {
  if (active == timerRunning) return;
  timerRunning = active;
  if (active) {
    timer.setInterval(kPollPeriod);
    Window::WindowService::addWaitHandle(timer.getHandle(), [this] { tick(); });
    tick();
  } else {
    timer.clear();
    Window::WindowService::removeWaitHandle(timer.getHandle());
  }
}

void LogViewControl::procMove() {
  visibleRows = fullRect.height / lineHeight + 1;
  setActive(visible && fullRect.width > 0 && fullRect.height > 0);
}

void LogViewControl::tick() {
  System::Logger* log = logger();
  if (log == nullptr || isPlaying()) return;
  {
    std::lock_guard lock(log->mutex);
    if (log->viewCounter == lastCounter) return;
    lastCounter = log->viewCounter;
    lineCount = static_cast<std::int32_t>(log->viewList.size());
  }
  topLine = lineCount;
  owner.updateScroll();
  owner.procPaint();
}

void LogViewControl::copyLines() {
  copiedLines.clear();
  System::Logger* log = logger();
  if (log == nullptr) return;
  std::lock_guard lock(log->mutex);
  const std::int32_t total = static_cast<std::int32_t>(log->viewList.size());
  lineCount = total;
  const std::int32_t first = std::max(total - topLine - visibleRows, 0);
  const std::int32_t last = std::min(first + visibleRows, total);
  for (std::int32_t i = first; i < last; ++i) {
    const System::Logger::Entry& entry = log->viewList[static_cast<std::size_t>(i)];
    copiedLines.push_back({entry.type, entry.text});
  }
}

void LogViewControl::procPaint() {
  Control::paintFrame(*this, [this] {
    fill(Control::brush(Window::WindowBrushSet::Background));
    copyLines();
    Resource::TextFormat& format = textFormat(Resource::TextFormatList::Log);
    const std::shared_ptr<Platform::D2d::SolidColorBrush> pen = Resource::ColorBrush::create(*target, {1, 1, 1, 1});
    for (std::size_t e = 0; e < copiedLines.size(); ++e) {
      const std::uint32_t c = copiedLines[e].type->color;
      pen->color = {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, 1};
      const Control::MeasuredText text = Control::measureText(format, toDisplayText(copiedLines[e].text));
      const std::int32_t bottom = fullRect.height - static_cast<std::int32_t>(e) * lineHeight;
      Control::drawText(*this, text, 0, static_cast<float>(bottom - text.height), *pen);
    }
  });
}

LogComponent::LogComponent()
    : SidePanelComponent("Window.log", L"ログ表示", kPlacement),
      titleHeader(container, L"ログ"),
      scrollBar(container, -Setting::scrollBarSize, Setting::titleHeaderHeight + 2, Setting::scrollBarSize),
      view(*this, container, Setting::titleHeaderHeight + 2, -Setting::scrollBarSize) {
  // The title and three lines.
  minimumSize = {10 * Setting::scrollBarSize, Setting::titleHeaderHeight + 2 + 3 * view.lineHeight};
  acceptsContextMenu = true;
  acceptsRightButton = true;
  acceptsWheel = true;
  scrollBar.step = 3;
  scrollBar.onChange = [this](Control::ScrollBarControl&, std::int32_t start) {
    view.topLine = start;
    updateScroll();
    procPaint();
  };
}

void LogComponent::updateScroll() {
  const std::int32_t total = view.lineCount;
  const std::int32_t rows = view.visibleRows;
  view.topLine = std::min(view.topLine, total - rows);
  scrollBar.minimum = std::min(0, total - 1);
  scrollBar.maximum = std::max(0, total - 1);
  scrollBar.setPosition(scrollBar.windowStart, scrollBar.windowEnd);
  scrollBar.setPosition(view.topLine, view.topLine + rows - 1);
}

void LogComponent::procMove() {
  container.updateLayout();
  updateScroll();
}

void LogComponent::procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) {
  scrollBar.procMouseWheel(x + bounds.x - scrollBar.visibleRect.x, y + bounds.y - scrollBar.visibleRect.y, delta);
}

void LogComponent::procRButtonDown(std::int32_t x, std::int32_t y) {
  if (mouseService != nullptr)
    mouseService->beginDrag(x, y, Window::WindowMouseService::cursor(Window::WindowMouseService::CursorSizeAll));
  dragTop = view.topLine;
}

void LogComponent::procMouseDrag(std::int32_t, std::int32_t dy) {
  view.topLine = dragTop - dy / view.lineHeight;
  updateScroll();
  procPaint();
}

std::wstring LogComponent::collectLog() {
  std::wstring text;
  System::Logger* log = logger();
  if (log == nullptr) return text;
  std::lock_guard lock(log->mutex);
  // The list is newest first.
  for (auto entry = log->viewList.rbegin(); entry != log->viewList.rend(); ++entry)
    text += LogViewControl::toDisplayText(entry->text) + L"\r\n";
  return text;
}

void LogComponent::copyLog() { System::Clipboard::setText(collectLog()); }

void LogComponent::clearLog() {
  if (System::Logger* log = logger()) {
    std::lock_guard lock(log->mutex);
    log->viewList.clear();
  }
  procPaint();
}

void LogComponent::addMenuItems(Window::MenuBuilder& menu) {
  menu.insertItem(L"ログをコピー", [this] { copyLog(); }, {});
  menu.insertItem(L"ログをクリア", [this] { clearLog(); }, {});
  menu.insertSeparator();
  menu.insertSubMenu(L"オプション").insertItem(L"ログの設定", [] { Dialog::LogSettingDialog().open(); }, {});
  SidePanelComponent::addMenuItems(menu);
}

}  // namespace Component

#include "input_fixture.h"

#include "system/text.h"

namespace WindowTest {

Probe::Probe(std::vector<std::string>& log, std::string name, Window::Rect r, std::int32_t depth)
    : WindowMouse(&rect, depth), rect(r), log_(log), name_(std::move(name)) {}

void Probe::note(const std::string& event, std::initializer_list<std::int32_t> values) {
  std::string line = name_ + ":" + event;
  for (const std::int32_t value : values) line.append(" ").append(std::to_string(value));
  log_.push_back(line);
}

void Probe::press(std::int32_t x, std::int32_t y) {
  switch (onPress) {
    case Press::Drag:
      mouseService->beginDrag(x, y, Window::WindowMouseService::cursor(Window::WindowMouseService::CursorSizeAll));
      break;
    case Press::HiddenDrag:
      mouseService->beginDrag(x, y, Window::WindowMouseService::cursor(Window::WindowMouseService::CursorNone));
      break;
    case Press::Mark: mouseService->markPressed(); break;
    case Press::Nothing: break;
  }
}

void Probe::procLButtonDown(std::int32_t x, std::int32_t y) {
  note(mouseService->isDoubleClick() ? "ldouble" : "ldown", {x, y});
  press(x, y);
}

void Probe::procRButtonDown(std::int32_t x, std::int32_t y) {
  note("rdown", {x, y});
  press(x, y);
}

void Probe::procString(const std::u16string& text) { log_.push_back(name_ + ":string " + System::toUtf8(System::fromUtf16(text))); }

bool Probe::procDragOver(std::int32_t x, std::int32_t y, Window::DropInfo&) {
  note("dragover", {x, y});
  return takesDrops;
}

bool Probe::procDrop(std::int32_t x, std::int32_t y, Window::DropInfo& info) {
  note("drop", {x, y});
  droppedFiles = info.files;
  return takesDrops;
}

InputFixture::InputFixture() {
  savedClock_ = Window::WindowMouseService::tickCount;
  Window::WindowMouseService::tickCount = [] { return now_; };
  startWindows();
  // The display activates the shown window once its events are served.
  pumpUntil([this] { return Platform::Ui::getActiveWindow() == window(); });
}

InputFixture::~InputFixture() {
  Window::WindowMouseService::tickCount = savedClock_;
}

std::vector<std::string> InputFixture::take() {
  std::vector<std::string> taken;
  taken.swap(log_);
  return taken;
}

}  // namespace WindowTest

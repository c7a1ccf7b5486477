#include "component/player_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "component/edit_component.h"
#include "component/preview_control.h"
#include "component/time_gauge.h"
#include "control/widget_paint.h"
#include "edit/edit_command.h"
#include "media/xaudio2_service.h"
#include "render/render_service.h"
#include "resource/resource_service.h"
#include "system/event_service.h"
#include "system/string_util.h"
#include "window/menu.h"
#include "window/tooltip.h"
#include "window/window_service.h"

namespace Component {

namespace D2d = Platform::D2d;
using Brushes = Window::WindowBrushSet;
using Mouse = Window::WindowMouseService;

namespace {

// Icons in the unit square of a button, lines a tenth of its height wide.
constexpr float kLine = 0.1f;
const D2d::Point2F kPlayTriangle[3] = {{0.3f, 0.2f}, {0.3f, 0.8f}, {0.75f, 0.5f}};
const std::vector<Media::ShapeLine> kPauseLines = {{0.35f, 0.28f, 0.35f, 0.72f, kLine},
                                                   {0.65f, 0.28f, 0.65f, 0.72f, kLine}};
const D2d::RectF kStopRect{0.25f, 0.25f, 0.75f, 0.75f};
const D2d::Point2F kPrevTriangle[3] = {{0.6f, 0.2f}, {0.6f, 0.8f}, {0.2f, 0.5f}};
const D2d::RectF kPrevRect{0.7f, 0.2f, 0.8f, 0.8f};
const D2d::Point2F kNextTriangle[3] = {{0.4f, 0.2f}, {0.4f, 0.8f}, {0.8f, 0.5f}};
const D2d::RectF kNextRect{0.2f, 0.2f, 0.3f, 0.8f};
const std::vector<Media::ShapeLine> kPrevSectionLines = {{0.5f, 0.25f, 0.25f, 0.5f, kLine},
                                                         {0.25f, 0.5f, 0.5f, 0.75f, kLine},
                                                         {0.75f, 0.25f, 0.5f, 0.5f, kLine},
                                                         {0.5f, 0.5f, 0.75f, 0.75f, kLine}};
const std::vector<Media::ShapeLine> kNextSectionLines = {{0.25f, 0.25f, 0.5f, 0.5f, kLine},
                                                         {0.5f, 0.5f, 0.25f, 0.75f, kLine},
                                                         {0.5f, 0.25f, 0.75f, 0.5f, kLine},
                                                         {0.75f, 0.5f, 0.5f, 0.75f, kLine}};
const D2d::Point2F kRangeStartTriangle[3] = {{0.25f, 0.5f}, {0.55f, 0.2f}, {0.55f, 0.8f}};
const std::vector<Media::ShapeLine> kRangeStartLines = {{0.5f, 0.5f, 0.82f, 0.5f, kLine},
                                                        {0.22f, 0.22f, 0.22f, 0.78f, kLine}};
const D2d::Point2F kRangeEndTriangle[3] = {{0.75f, 0.5f}, {0.45f, 0.2f}, {0.45f, 0.8f}};
const std::vector<Media::ShapeLine> kRangeEndLines = {{0.18f, 0.5f, 0.5f, 0.5f, kLine},
                                                      {0.78f, 0.22f, 0.78f, 0.78f, kLine}};

const Media::Shape kPlay{kPlayTriangle, nullptr, nullptr};
const Media::Shape kPause{nullptr, nullptr, &kPauseLines};
const Media::Shape kStop{nullptr, &kStopRect, nullptr};
const Media::Shape kPrevFrame{kPrevTriangle, &kPrevRect, nullptr};
const Media::Shape kNextFrame{kNextTriangle, &kNextRect, nullptr};
const Media::Shape kPrevSection{nullptr, nullptr, &kPrevSectionLines};
const Media::Shape kNextSection{nullptr, nullptr, &kNextSectionLines};
const Media::Shape kRangeStart{kRangeStartTriangle, nullptr, &kRangeStartLines};
const Media::Shape kRangeEnd{kRangeEndTriangle, nullptr, &kRangeEndLines};

struct ButtonSpec {
  const Media::Shape* icon;
  const wchar_t* tooltip;
  bool repeat;
};
const ButtonSpec kButtons[PlayerNavigateControl::ButtonCount] = {
    {&kPlay, L"プレビュー再生", false},
    {&kStop, L"プレビュー停止", false},
    {&kPrevFrame, L"前のフレームに移動", true},
    {&kNextFrame, L"次のフレームに移動", true},
    {&kPrevSection, L"前のセクションに移動", false},
    {&kNextSection, L"次のセクションに移動", false},
    {&kRangeStart, L"範囲選択の開始フレームに設定", false},
    {&kRangeEnd, L"範囲選択の終了フレームに設定", false},
};

std::wstring percent(std::int32_t n) {
  wchar_t text[32];
  std::swprintf(text, 32, L"%d%%", n);
  return text;
}

std::int32_t counterWidth() {
  Resource::ResourceService* resources = Resource::ResourceService::Get();
  if (resources == nullptr) return 80;
  return Control::measureText(resources->textFormats[Resource::TextFormatList::PreviewTime], L"00:00:00.00").width + 2;
}

// Runs the menu that fill builds at the cursor.
template <typename Fill>
void popup(Fill&& fill) {
  Window::PopupMenu menu;
  fill(static_cast<Window::MenuBuilder&>(menu));
  menu.show();
}

}  // namespace

// Time counter.

std::wstring TimeCounterControl::getText() {
  Edit::EditService* edit = Edit::EditService::Get();
  if (edit == nullptr || !edit->getCurrentScene()) return {};
  const Edit::Scene& scene = *edit->getCurrentScene();
  const std::int32_t frame = scene.playing ? scene.playingFrame.load() : scene.currentFrame;
  const double seconds = scene.rate > 0 ? static_cast<double>(frame) * scene.scale / scene.rate : 0.0;
  wchar_t text[System::kTimeBufferSize];
  System::formatTimeCentiseconds(text, seconds);
  return text;
}

void TimeCounterControl::procPaint() {
  Control::paintFrame(*this, [this] {
    fill(Control::brush(Brushes::Background));
    Resource::ResourceService* resources = Resource::ResourceService::Get();
    const std::wstring text = getText();
    if (resources == nullptr || text.empty()) return;
    const Control::MeasuredText measured =
        Control::measureText(resources->textFormats[Resource::TextFormatList::PreviewTime], text);
    Control::drawText(*this, measured, static_cast<float>((fullRect.width - measured.width) / 2),
                      static_cast<float>((fullRect.height - measured.height) / 2), Control::brush(Brushes::Text));
  });
}

// Volume.

std::int32_t VolulmeButtonControl::getSliderValue() {
  Render::RenderService* render = Render::RenderService::Get();
  return render != nullptr ? render->moviePlayer.volume : 0;
}

std::wstring VolulmeButtonControl::getSliderText() { return std::to_wstring(getSliderValue()) + L"%"; }

void VolulmeButtonControl::setSliderValue(std::int32_t start, std::int32_t delta) {
  Render::RenderService* render = Render::RenderService::Get();
  if (render == nullptr) return;
  render->moviePlayer.volume = std::clamp(start + delta, 0, 100);
  if (Media::XAudio2Service* audio = Media::XAudio2Service::Get()) audio->setVolume(render->moviePlayer.volume);
}

void VolulmeButtonControl::addVolumeMenu(Window::MenuBuilder& menu) {
  const std::int32_t current = getSliderValue();
  for (std::int32_t n = 0; n <= 100; n += 10)
    menu.insertItem(percent(n), [this, n] { setSliderValue(n, 0); }, {true, n == current, false});
}

void VolulmeButtonControl::procContextMenu(std::int32_t, std::int32_t) {
  popup([this](Window::MenuBuilder& menu) { addVolumeMenu(menu); });
}

void VolulmeButtonControl::procCaptureLost() {
  procPaint();
  Window::ToolTips::hide();
}

// Zoom.

ZoomButtonControl::ZoomButtonControl(Window::WindowControlContainer& container, PreviewControl& canvas,
                                     std::function<std::int32_t()> fitZoom)
    : BitmapButtonControl(container, 0, 0, 0, 0), canvas_(canvas), fitZoom_(std::move(fitZoom)) {
  acceptsRightButton = true;
  acceptsContextMenu = true;
}

std::wstring ZoomButtonControl::zoomText() const {
  return *canvas_.zoom == 0 ? std::wstring(L"WindowSize") : std::to_wstring(*canvas_.zoom) + L"%";
}

void ZoomButtonControl::procLButtonDown(std::int32_t x, std::int32_t y) {
  if (mouseService != nullptr) mouseService->beginDrag(x, y, Mouse::cursor(Mouse::CursorDragValue));
  procPaint();
  Window::ToolTips::showBeside(*this, zoomText());
  mode = Mode::Zoom;
  startZoom = *canvas_.zoom;
}

void ZoomButtonControl::procRButtonDown(std::int32_t x, std::int32_t y) {
  if (mouseService != nullptr) mouseService->beginDrag(x, y, Mouse::cursor(Mouse::CursorSizeAll));
  mode = Mode::Pan;
  startX = canvas_.horizontalBar.windowStart;
  startY = canvas_.verticalBar.windowStart;
}

void ZoomButtonControl::procMouseDrag(std::int32_t dx, std::int32_t dy) {
  if (mode == Mode::Pan) {
    canvas_.setScrollPosition(startX - dx, startY - dy);
    return;
  }
  if (startZoom == 0 && fitZoom_) startZoom = fitZoom_();
  const std::int32_t s = -(dy / 2);
  std::int32_t z = static_cast<std::int32_t>(std::lround(startZoom * std::pow(1.01, s)));
  if (z == startZoom && s != 0) z = startZoom + (s > 0 ? 1 : -1);
  *canvas_.zoom = std::clamp(z, 10, 4000);
  canvas_.repaintFrame();
  Window::ToolTips::showBeside(*this, zoomText());
}

void ZoomButtonControl::procContextMenu(std::int32_t, std::int32_t) {
  popup([this](Window::MenuBuilder& menu) { canvas_.addZoomMenu(menu); });
}

void ZoomButtonControl::procCaptureLost() {
  procPaint();
  Window::ToolTips::hide();
}

// The bar.

PlayerNavigateControl::PlayerNavigateControl(Window::WindowControlContainer& container, std::int32_t height,
                                             PreviewControl& canvas, std::function<std::int32_t()> fitZoom)
    : WindowControlRenderTarget(container, 0, -height, 0, 0),
      barHeight(height),
      children(&inner, &inner, depth),
      counter(children, 0, 0, counterWidth(), 0),
      seekBar(children, counterWidth() + 8, 0, -(10 * height - 76), 0),
      volume(children, -(2 * height - 34), 10, height - 20, -10),
      zoom(children, canvas, std::move(fitZoom)),
      editService_(Edit::EditService::Get()),
      self_(std::make_shared<PlayerNavigateControl*>(this)) {
  acceptsContextMenu = true;
  const std::int32_t H = height;
  zoom.anchorLeft = -(2 * H - 34) + (H - 14);
  zoom.anchorTop = 10;
  zoom.anchorRight = H - 20;
  zoom.anchorBottom = -10;
  volume.tooltip = L"プレビュー再生の音量を変更";
  zoom.tooltip = L"プレビュー表示の拡大率を変更";
  volume.background = zoom.background = &Control::brush(Brushes::Background);
  volume.bitmap = &Control::bitmap(Window::WindowBitmapSet::Speaker);
  zoom.bitmap = &Control::bitmap(Window::WindowBitmapSet::ZoomIn);
  for (int k = 0; k < ButtonCount; ++k) {
    const std::int32_t left = -(10 * H - 82) + k * (H - 6);
    std::unique_ptr<Control::IconButtonControl> button;
    if (kButtons[k].repeat) button = std::make_unique<Control::RepeatClickButtonControl>(children, left, 6, H - 12, -6);
    else button = std::make_unique<Control::IconButtonControl>(children, left, 6, H - 12, -6);
    button->icon = kButtons[k].icon;
    button->tooltip = kButtons[k].tooltip;
    button->background = &Control::brush(Brushes::Background);
    button->iconBrush = &Control::brush(Brushes::Text);
    buttons[k] = std::move(button);
  }
  const auto frameStep = [this](std::int32_t step) {
    const std::shared_ptr<Edit::Scene>& scene = editService_->getCurrentScene();
    if (scene) editService_->setCurrentFrame(scene->currentFrame + step);
  };
  buttons[Play]->onClick = [this](Control::ButtonControl&) {
    Render::MoviePlayer* p = player();
    if (p == nullptr) return;
    if (p->isPlaying()) p->stop(false);
    else p->play(false);
  };
  buttons[Stop]->onClick = [this](Control::ButtonControl&) {
    if (Render::MoviePlayer* p = player()) p->stop(true);
  };
  buttons[PrevFrame]->onClick = [frameStep](Control::ButtonControl&) { frameStep(-1); };
  buttons[NextFrame]->onClick = [frameStep](Control::ButtonControl&) { frameStep(1); };
  buttons[PrevSection]->onClick = [](Control::ButtonControl&) { Edit::EditCommand::movePrevSection(); };
  buttons[NextSection]->onClick = [](Control::ButtonControl&) { Edit::EditCommand::moveNextSection(); };
  buttons[RangeStart]->onClick = [this](Control::ButtonControl&) { setRangeStart(); };
  buttons[RangeEnd]->onClick = [this](Control::ButtonControl&) { setRangeEnd(); };
  seekBar.onChange = [this](Control::TrackBarControl&, std::int32_t value) { editService_->setCurrentFrame(value); };

  Event::EventService* events = Event::EventService::Get();
  if (events == nullptr) return;
  const std::weak_ptr<PlayerNavigateControl*> alive = self_;
  const auto guard = [alive](auto f) {
    return [alive, f](auto&&... args) {
      if (!alive.expired()) f(args...);
    };
  };
  events->onChangePlayState.add(guard([this](bool playing) { onPlayState(playing); }));
  events->onChangeDisplayFrame.add(guard([this](int first, int count) {
    if (seekBar.range.start == first && seekBar.range.end == first + count) return;
    seekBar.setRange(first, first + count);
    seekBar.procPaint();
  }));
  events->onChangeSelectFrame.add(guard([this](int start, int end) {
    if (seekBar.select.start == start && seekBar.select.end == end) return;
    seekBar.setSelectRange(start, end);
    seekBar.procPaint();
  }));
  events->onChangeFrame.add(guard([this](int) { updateState(); }));
  events->onChangeFocusObject.add(guard([this](Event::ObjectRef) { updateButtons(); }));
  events->onUpdateObject.add(guard([this](Event::ObjectRef) { updateState(); }));
  events->onChangeScene.add(guard([this](int) { updateState(); }));
}

PlayerNavigateControl::~PlayerNavigateControl() = default;

Render::MoviePlayer* PlayerNavigateControl::player() const {
  Render::RenderService* render = Render::RenderService::Get();
  return render != nullptr ? &render->moviePlayer : nullptr;
}

void PlayerNavigateControl::onPlayState(bool playing) {
  Control::IconButtonControl& play = *buttons[Play];
  play.icon = playing ? &kPause : &kPlay;
  play.tooltip = playing ? L"プレビュー一時停止" : L"プレビュー再生";
  play.procPaint();
}

void PlayerNavigateControl::updateState() {
  const std::shared_ptr<Edit::Scene>& scene = editService_->getCurrentScene();
  if (!scene) return;
  const bool playing = scene->playing;
  const std::int32_t shown = playing ? scene->playingFrame.load() : scene->currentFrame;
  const std::int32_t first = playing ? 0 : scene->displayFrame;
  const std::int32_t end = playing ? 0 : scene->displayFrame + scene->visibleFrameCount;
  if (seekBar.value == shown && seekBar.maximum == scene->lastFrame && seekBar.minimum == 0 &&
      seekBar.range.start == first && seekBar.range.end == end && seekBar.select.start == scene->selectStartFrame &&
      seekBar.select.end == scene->selectEndFrame)
    return;
  seekBar.setLength(scene->lastFrame);
  seekBar.setValue(shown);
  seekBar.setRange(first, end);
  seekBar.setSelectRange(scene->selectStartFrame, scene->selectEndFrame);
  if (isDrawable()) {
    DrawScope scope = visibleScope();
    seekBar.procPaint();
    counter.procPaint();
  }
  updateButtons();
}

void PlayerNavigateControl::updateButtons() {
  const std::shared_ptr<Edit::Scene>& scene = editService_->getCurrentScene();
  if (!scene) return;
  const std::int32_t f = scene->currentFrame;
  const std::shared_ptr<Edit::Object>& focus = scene->focusObject;
  const bool states[4] = {f != 0, f != scene->lastFrame, focus && focus->start < f, focus && focus->end > f};
  for (int k = 0; k < 4; ++k) {
    Control::IconButtonControl& button = *buttons[PrevFrame + k];
    if (button.enabled == states[k]) continue;
    button.enabled = states[k];
    button.procPaint();
  }
}

void PlayerNavigateControl::setSelection(std::int32_t start, std::int32_t end) {
  const std::shared_ptr<Edit::Scene>& scene = editService_->getCurrentScene();
  if (scene->selectStartFrame == start && scene->selectEndFrame == end) return;
  scene->selectStartFrame = start;
  scene->selectEndFrame = end;
  // The timeline's ruler draws the selection; it listens to no range change.
  if (Window::WindowService* windows = Window::WindowService::Get())
    if (EditComponent* timeline = windows->findClient<EditComponent>()) timeline->timeGauge->procPaint();
  if (Event::EventService* events = Event::EventService::Get()) events->onChangeSelectFrame(start, end);
}

void PlayerNavigateControl::setRangeStart() {
  const std::shared_ptr<Edit::Scene>& scene = editService_->getCurrentScene();
  if (!scene) return;
  const std::int32_t f = scene->currentFrame, last = scene->lastFrame;
  if (f < 0) {
    setSelection(f, -1);
  } else if (scene->selectEndFrame >= f) {
    setSelection(f, scene->selectEndFrame);
  } else if (f > last) {
    setSelection(last, f);
  } else {
    setSelection(f, last);
  }
}

void PlayerNavigateControl::setRangeEnd() {
  const std::shared_ptr<Edit::Scene>& scene = editService_->getCurrentScene();
  if (!scene) return;
  const std::int32_t f = scene->currentFrame;
  const std::int32_t start = scene->selectStartFrame;
  setSelection(start >= 0 && start <= f ? start : (f < 0 ? -1 : 0), f);
}

void PlayerNavigateControl::addContextItems(Window::MenuBuilder& menu) {
  Render::MoviePlayer* p = player();
  const bool playing = p != nullptr && p->isPlaying();
  menu.insertItem(L"再生", [p] { p->play(false); }, {!playing && p != nullptr, false, false});
  menu.insertItem(L"一時停止", [p] { p->stop(false); }, {playing, false, false});
  menu.insertItem(L"停止", [p] { p->stop(true); }, {playing, false, false});
  menu.insertSeparator();
  menu.insertItem(L"再生バッファの最大まで取得して再生", [p] { p->play(true); }, {!playing && p != nullptr, false, false});
  menu.insertSeparator();
  menu.insertItem(L"指定時間に移動", [] { Edit::EditCommand::moveToSpecifiedTime(); }, {});
  const std::shared_ptr<Edit::Scene>& scene = editService_->getCurrentScene();
  const bool selected = scene && scene->selectStartFrame >= 0 && scene->selectEndFrame >= 0;
  menu.insertItem(L"フレーム範囲選択を解除", [this] { setSelection(-1, -1); }, {selected, false, false});
}

void PlayerNavigateControl::procContextMenu(std::int32_t, std::int32_t) {
  popup([this](Window::MenuBuilder& menu) { addContextItems(menu); });
}

void PlayerNavigateControl::procMove() {
  inner = {fullRect.x + 6, fullRect.y, std::max(fullRect.width - 12, 0), fullRect.height};
  children.updateLayout();
}

void PlayerNavigateControl::procPaint() {
  Control::paintFrame(*this, [this] {
    fill(Control::brush(Brushes::Background));
    counter.procPaint();
    seekBar.procPaint();
    for (const auto& button : buttons) button->procPaint();
    volume.procPaint();
    zoom.procPaint();
  });
}

}  // namespace Component

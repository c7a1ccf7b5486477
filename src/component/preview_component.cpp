#include "component/preview_component.h"

#include <algorithm>

#include "edit/scene.h"
#include "media/audio_buffer.h"
#include "render/render_service.h"
#include "system/event_service.h"
#include "system/setting_service.h"
#include "window/menu.h"
#include "window/window_service.h"

namespace Component {

namespace {

using Placement = Window::WindowClient::DefaultPlacement;
constexpr Placement kPlacement{0.2f, 0, 0.8f, 0.7f, 2, true};

std::int32_t requiredLayoutInt(const char* key) {
  Setting::SettingService* settings = Setting::SettingService::Get();
  if (settings == nullptr) throw System::makeException("Component::PreviewEditComponent", "setting service not ready.");
  return settings->layoutSection.getValue(key).toInt();
}

Render::RenderService* renderService() { return Render::RenderService::Get(); }

Anchor::AnchorItem& addGridLine(Anchor::AnchorList& list, Anchor::Point2 from, Anchor::Point2 to) {
  auto item = std::make_unique<Anchor::AnchorItem>(Anchor::AnchorShape::GridLine, Anchor::Flag::kSnapTarget, nullptr,
                                                   nullptr, 0);
  item->points = {from, to};
  item->snapPoints = item->points;
  list.items.push_back(std::move(item));
  return *list.items.back();
}

// Lines every step pixels from the centre to both sides; none for steps of
// 7 pixels or less.
void addSpacedLines(Anchor::AnchorList& list, std::int32_t step, std::int32_t size, bool vertical) {
  if (step <= 7 || size <= 0) return;
  const float half = static_cast<float>(size) / 2;
  for (std::int32_t k = 0;; ++k) {
    const float v = static_cast<float>(k) * static_cast<float>(step) / half;
    if (v > 1) break;
    for (const float at : k == 0 ? std::vector<float>{v} : std::vector<float>{v, -v}) {
      if (vertical) addGridLine(list, {at, 1}, {at, -1});
      else addGridLine(list, {1, -at}, {-1, -at});
    }
  }
}

// A position counts from the left (top) edge when not negative, from the
// right (bottom) edge otherwise.
void addPositionLines(Anchor::AnchorList& list, const std::vector<std::int32_t>& positions, std::int32_t size,
                      bool vertical) {
  if (size <= 0) return;
  const float half = static_cast<float>(size) / 2;
  for (const std::int32_t p : positions) {
    const float v = static_cast<float>(p) / half + (p >= 0 ? -1.0f : 1.0f);
    if (v < -1 || v > 1) continue;
    if (vertical) addGridLine(list, {v, 1}, {v, -1});
    else addGridLine(list, {1, -v}, {-1, -v});
  }
}

}  // namespace

void addGridLines(Anchor::AnchorList& list, const GridSnapshot& grid) {
  addSpacedLines(list, grid.gridWidth, grid.frameWidth, true);
  addSpacedLines(list, grid.gridHeight, grid.frameHeight, false);
  addPositionLines(list, grid.positionsX, grid.frameWidth, true);
  addPositionLines(list, grid.positionsY, grid.frameHeight, false);
}

PreviewEditComponent::PreviewEditComponent()
    : WindowClientRenderTarget("Window.preview", L"プレビュー編集", kPlacement),
      playerControlHeight(requiredLayoutInt("PlayerControlHeight")),
      levelMeterWidth(requiredLayoutInt("LevelMeterWidth")),
      editService_(Edit::EditService::Get()),
      self_(std::make_shared<PreviewEditComponent*>(this)),
      canvas(container_, &displayZoom),
      levelMeter(container_),
      playerBar(container_, playerControlHeight, canvas, [this] { return getWindowSizeZoom(); }) {
  if (System::IniFile* settings = Setting::getMainIniFile()) {
    config_.load(*settings);
    saver_.emplace(config_, *settings);
  }
  // The player bar's controls side by side, and a canvas above it.
  minimumSize = {8 * playerControlHeight, 4 * playerControlHeight};
  acceptsWheel = true;
  acceptsDrop = true;
  Event::EventService* events = Event::EventService::Get();
  if (events == nullptr) return;
  const std::weak_ptr<PreviewEditComponent*> alive = self_;
  const auto current = [this] {
    const std::shared_ptr<Edit::Scene>& scene = editService_->getCurrentScene();
    return scene ? scene->currentFrame : 0;
  };
  const auto refresh = [alive, this, current] {
    if (!alive.expired()) requestPreview(current());
  };
  events->onChangeFrame.add([alive, this](int frame) {
    if (!alive.expired()) requestPreview(frame);
  });
  events->onUpdateObject.add([refresh](Event::ObjectRef) { refresh(); });
  events->onChangeScene.add([refresh](int) { refresh(); });
  events->onChangeFocusObject.add([refresh](Event::ObjectRef) { refresh(); });
  events->onChangeSelectSection.add([refresh](int) { refresh(); });
  events->onChangeSelectObject.add([alive, this] {
    if (!alive.expired()) canvas.repaintFrame();
  });
  events->onRenderVideo.add([alive, this](Render::RenderTaskType type, int frame) {
    if (!alive.expired()) onFrameShown(type, frame);
  });
  events->onRenderAudio.add([alive, this](Render::RenderTaskType type, int) {
    if (!alive.expired()) onAudioShown(type);
  });
  events->onChangePlayState.add([alive, this](bool playing) {
    if (!alive.expired()) onPlayState(playing);
  });
}

PreviewEditComponent::~PreviewEditComponent() {
  self_.reset();
  // A render under way may still call back: let it finish first.
  if (Render::RenderService* render = renderService()) {
    render->videoWorker.getRequestThread().flush();
    render->audioWorker.getRequestThread().flush();
  }
}

bool PreviewEditComponent::isPlaying() const {
  const std::shared_ptr<Edit::Scene>& scene = editService_ != nullptr ? editService_->getCurrentScene() : nullptr;
  return scene && scene->playing;
}

void PreviewEditComponent::requestPreview(std::int32_t frame) {
  Render::RenderService* render = renderService();
  if (render == nullptr || isPlaying() || !isVisible()) return;
  const std::weak_ptr<PreviewEditComponent*> alive = self_;
  render->videoWorker.requestRenderingFrame(
      Render::RenderTaskType::Preview, frame,
      [alive](std::int32_t f, Media::RenderBuffer& target, Anchor::AnchorList& anchors) {
        if (const auto self = alive.lock()) (*self)->onPreviewRendered(f, target, anchors);
      });
  if (render->moviePlayer.levelMeterOnlyPlayback != 0) return;
  render->audioWorker.requestRenderingAudio(Render::RenderTaskType::Preview, frame,
                                            [alive](std::int32_t f, Media::AudioBuffer& block) {
                                              if (const auto self = alive.lock()) (*self)->onPreviewAudio(f, block);
                                            });
}

void PreviewEditComponent::onPreviewRendered(std::int32_t frame, Media::RenderBuffer& target,
                                             Anchor::AnchorList& anchors) {
  Render::RenderService* render = renderService();
  if (render != nullptr && render->videoWorker.gridXY != 0 && editService_ != nullptr) {
    GridSnapshot grid;
    {
      Edit::ReadSection read = editService_->beginRead();
      const Edit::Scene& scene = read.getScene();
      grid = {scene.width, scene.height, scene.gridWidth, scene.gridHeight, scene.gridX, scene.gridY};
    }
    addGridLines(anchors, grid);
  }
  displayImage.copyFrom(target);
  {
    std::lock_guard lock(pendingAnchors.mutex);
    pendingAnchors.list.clear();
    std::swap(pendingAnchors.list.items, anchors.items);
    pendingAnchors.list.revision = anchors.revision;
    pendingAnchors.waiting = true;
  }
  Event::EventService::postEventCommand(Event::EventCommandType::RenderVideo, frame);
}

void PreviewEditComponent::onPreviewAudio(std::int32_t frame, Media::AudioBuffer& block) {
  const Render::LevelRecord levels = Render::measureFrame(0, block);
  {
    std::lock_guard lock(levelMutex);
    previewLevels = levels;
  }
  Event::EventService::postEventCommand(Event::EventCommandType::RenderAudio, frame);
}

void PreviewEditComponent::onFrameShown(Render::RenderTaskType type, std::int32_t) {
  if (!isVisible()) return;
  if (type == Render::RenderTaskType::Preview) {
    canvas.showFrame(displayImage, pendingAnchors);
    return;
  }
  if (type == Render::RenderTaskType::Playback && isPlaying()) showPlaybackFrame();
}

void PreviewEditComponent::showPlaybackFrame() {
  Render::RenderService* render = renderService();
  if (render == nullptr) return;
  Render::MoviePlayer& player = render->moviePlayer;
  // The frame, the bar and the meter reach the screen together, once.
  DrawScope scope(*this, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height, true);
  if (const Render::MoviePlayer::FrameEntry* shown = player.getShownFrame(); shown != nullptr && shown->image)
    canvas.showImage(*shown->image);
  playerBar.updateState();
  const Render::LevelRecord record = player.getLevelMeter().advanceTo(editService_->getCurrentScene()->playingFrame);
  if (levelMeter.visible) levelMeter.setLevels(record);
}

void PreviewEditComponent::onAudioShown(Render::RenderTaskType type) {
  Render::RenderService* render = renderService();
  if (!isVisible() || type != Render::RenderTaskType::Preview || render == nullptr ||
      render->moviePlayer.levelMeterOnlyPlayback != 0)
    return;
  Render::LevelRecord levels;
  {
    std::lock_guard lock(levelMutex);
    levels = previewLevels;
  }
  levelMeter.setLevels(levels);
}

void PreviewEditComponent::onPlayState(bool playing) {
  if (playing) return;
  levelMeter.setLevels(Render::LevelRecord{});
}

std::int32_t PreviewEditComponent::getWindowSizeZoom() {
  if (!canvas.bitmap) return 100;
  const Platform::D2d::SizeU size = canvas.bitmap->getPixelSize();
  if (size.width == 0 || size.height == 0) return 100;
  const std::int64_t w = canvas.frameArea.fullRect.width, h = canvas.frameArea.fullRect.height;
  return static_cast<std::int32_t>(std::min(h * 100 / size.height, w * 100 / size.width));
}

void PreviewEditComponent::procMove() {
  Render::RenderService* render = renderService();
  const bool meter = render == nullptr || render->moviePlayer.visibleLevelMeter != 0;
  canvas.anchorRight = meter ? -levelMeterWidth : 0;
  canvas.anchorBottom = -playerControlHeight;
  levelMeter.visible = meter;
  levelMeter.anchorLeft = meter ? -levelMeterWidth : 1 << 20;
  levelMeter.anchorRight = levelMeterWidth;
  levelMeter.anchorBottom = -playerControlHeight;
  container_.updateLayout();
}

void PreviewEditComponent::relayout() {
  procMove();
  procPaint();
}

void PreviewEditComponent::procPaint() {
  if (!isVisible() || bounds.width <= 0 || bounds.height <= 0) return;
  DrawScope scope(*this, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height, true);
  canvas.procPaint();
  levelMeter.procPaint();
  playerBar.procPaint();
}

void PreviewEditComponent::procMouseWheel(std::int32_t, std::int32_t, std::int32_t delta) {
  const std::shared_ptr<Edit::Scene>& scene = editService_->getCurrentScene();
  if (!scene) return;
  editService_->setCurrentFrame(scene->currentFrame + (delta > 0 ? -1 : 1));
}

}  // namespace Component

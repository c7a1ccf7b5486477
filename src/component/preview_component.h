#pragma once
// The preview window ("Window.preview"): the frame being edited with its
// anchors, the level meter at its right and the player bar under both. It
// asks the render workers for a new preview whenever the frame or the edit
// data change, and shows the movie player's frames during playback.
//
// Thread hand-off: the video and audio callbacks run on the render threads.
// They only copy, each under its own mutex: the frame into the display
// image, the anchors into the pending list, the levels into the preview
// levels; then they post commands 0 and 1, and the user-interface thread
// takes the copies in the frame-shown and audio-shown listeners. The grid
// lines that join the anchors are made from a snapshot of the scene's grid
// settings taken under the edit lock, since a dialog may replace them.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "component/level_meter_control.h"
#include "component/player_bar.h"
#include "component/preview_control.h"
#include "edit/edit_service.h"
#include "media/gpu_image.h"
#include "render/level_meter.h"
#include "system/config.h"
#include "system/render_task_type.h"
#include "window/window_client.h"
#include "window/window_control.h"

namespace Media {
class AudioBuffer;
class RenderBuffer;
}  // namespace Media

namespace Component {

// The scene's grid as the render thread reads it: copied under the lock.
struct GridSnapshot {
  std::int32_t frameWidth = 0, frameHeight = 0;
  std::int32_t gridWidth = 0, gridHeight = 0;
  std::vector<std::int32_t> positionsX, positionsY;
};
// The grid lines (shape 13, snap targets) of a frame.
void addGridLines(Anchor::AnchorList& list, const GridSnapshot& grid);

class PreviewEditComponent : public Window::WindowClientRenderTarget {
 public:
  PreviewEditComponent();
  ~PreviewEditComponent() override;

  void requestPreview(std::int32_t frame);
  // On "RenderVideoWorker" and "RenderAudioWorker".
  void onPreviewRendered(std::int32_t frame, Media::RenderBuffer& target, Anchor::AnchorList& anchors);
  void onPreviewAudio(std::int32_t frame, Media::AudioBuffer& block);
  void onFrameShown(Render::RenderTaskType type, std::int32_t frame);
  void onAudioShown(Render::RenderTaskType type);
  // The zoom at which the image fits the canvas; 100 without an image.
  std::int32_t getWindowSizeZoom();
  // Lays out again (after a change of the meter's options) and repaints.
  void relayout();

  void procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) override;
  void procContextMenu(std::int32_t x, std::int32_t y) override;
  void procPaint() override;
  void procMove() override;
  bool procDragOver(std::int32_t x, std::int32_t y, Window::DropInfo& info) override;
  bool procDrop(std::int32_t x, std::int32_t y, Window::DropInfo& info) override;
  // The first layer from the timeline's top one that is free at the
  // current frame.
  std::int32_t firstFreeLayer() const;
  // The context menu's items.
  void addContextItems(Window::MenuBuilder& menu);

  std::int32_t displayZoom = 0;
  std::int32_t playerControlHeight = 0;
  std::int32_t levelMeterWidth = 0;
  Media::ReadbackImage displayImage;
  PendingAnchors pendingAnchors;
  std::mutex levelMutex;
  Render::LevelRecord previewLevels;

 private:
  void onPlayState(bool playing);
  void showPlaybackFrame();
  void selectAnchorObject(std::int32_t x, std::int32_t y);
  void addOptionItems(Window::MenuBuilder& menu);
  bool isPlaying() const;

  Edit::EditService* editService_;
  System::Config config_{"Window.preview"};
  System::Config::Int displayZoomKey_{config_, "DisplayZoom", &displayZoom};
  std::optional<System::Config::Saver> saver_;
  Window::WindowControlContainer container_{&bounds, &bounds, depth};
  // Written by the render threads' callbacks only while this lives.
  std::shared_ptr<PreviewEditComponent*> self_;

 public:
  PreviewControl canvas;
  LevelMeterControl levelMeter;
  PlayerNavigateControl playerBar;
};

}  // namespace Component

#pragma once
// The layer editing window, the timeline: the current scene's layers as rows
// and its frames as columns. It owns the timeline's view (first visible
// layer and frame, zoom, scroll ranges; the values themselves live in the
// scene so that they are saved with it), lays out its children (scene
// button, time gauge, layer headers, object area, zoom gauge, scroll bars),
// keeps them in step with the edit data through the event service's lists,
// and offers the timeline's option items.
//
// View changes are written directly, without an update section; edits run
// in update sections of their own. Painting only reads the edit data, under
// the shared edit lock, and never stops playback. User-interface thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "component/timeline_view.h"
#include "control/scroll_bar.h"
#include "control/simple_controls.h"
#include "control/text_button.h"
#include "control/zoom_gauge.h"
#include "edit/edit_service.h"
#include "edit/neighbours.h"
#include "system/config.h"
#include "system/event_service.h"
#include "system/installer.h"
#include "window/window_client.h"
#include "window/window_control.h"

namespace Component {

class EditLayerHeaderControl;
class EditLayerObjectControl;
class TimeGaugeControl;

class EditComponent : public Edit::EditInstance, public Event::EventInstance, public Window::WindowClientRenderTarget {
 public:
  // The scene button in the corner cell: the current scene's name; a press
  // opens the scene menu.
  class SceneButtonControl : public Control::TextButtonControl {
   public:
    SceneButtonControl(Window::WindowControl& parent, EditComponent& owner);
    void procContextMenu(std::int32_t x, std::int32_t y) override;
    void procMouseHover() override;
    // One radio item per scene in display order, the current one checked.
    void fillSceneMenu(Window::MenuBuilder& menu);
    void fillContextMenu(Window::MenuBuilder& menu);

    EditComponent& owner;
  };

  EditComponent();
  ~EditComponent() override;

  void procPaint() override;
  void procMove() override;
  // The option items, then the window's own items.
  void addMenuItems(Window::MenuBuilder& menu) override;

  // Clamp and store the first visible layer or frame; true when the view or
  // its scroll range changed.
  bool setDisplayLayer(std::int32_t layer, bool force);
  bool setDisplayFrame(std::int32_t frame, bool force);
  void setZoom(const Edit::FrameZoom& zoom);
  // Changes the zoom keeping the frame at its pixel column.
  void setFrameZoom(const Edit::FrameZoom& zoom, std::int32_t frame);
  void setView(std::int32_t layer, std::int32_t frame, std::int32_t currentFrame);
  // Recomputes both ranges and redraws: every row for -1, else that row
  // when the ranges stayed.
  void updateView(std::int32_t layer);
  void setFrameFromX(std::int32_t x);
  void onCurrentFrameChanged(std::int32_t frame);
  void onPlaybackFrame(std::int32_t frame);
  void onSceneChanged();
  // The frame-range selection follows a cursor move (with Shift).
  void updateFrameRangeSelection(std::int32_t frame);
  void setFrameRangeSelection(std::int32_t start, std::int32_t end);

  // The first two option items, also the Display menu's: log, store the
  // option and repaint the window.
  void setTempoGrid(bool enable);
  void setWaveform(bool enable);
  // The BPM grid dialog; OK stores the values in the scene and as the
  // defaults of new scenes.
  void showTempoGridDialog();

  // Runs draw in a scope clipped to a visible layer's row of a child, with
  // the origin at the row's top-left corner; nothing for a row out of view.
  void paintLayerRow(Window::WindowControlRenderTarget& control, std::int32_t layer, const std::function<void()>& draw);

  // The current scene's view, for the children.
  TimelineView view() const;
  Edit::Scene& scene() const { return *editService->getCurrentScene(); }
  std::int32_t objectAreaWidth() const;
  std::int32_t objectAreaHeight() const;

  // Holds the edit lock shared while the outermost one lives, unless this
  // thread is editing; painting reads the edit data inside one.
  class PaintRead {
   public:
    explicit PaintRead(EditComponent& owner);
    ~PaintRead();
    PaintRead(const PaintRead&) = delete;
    PaintRead& operator=(const PaintRead&) = delete;

   private:
    EditComponent& owner_;
  };

  // "Edit".
  std::int32_t displayLayerRange = 1;
  std::int32_t tempoGrid = 0;
  std::int32_t showMoveObjectTime = 1;
  std::int32_t layerWheelMode = 0;
  std::int32_t displayObjectNameFromHead = 0;
  std::int32_t displayWaveform = 1;
  std::int32_t hideObjectNameWaveform = 0;

  // Style values.
  std::int32_t timeGaugeHeight;
  std::int32_t layerHeaderWidth;
  std::int32_t layerHeight;
  std::int32_t scrollBarSize;
  std::int32_t headerTextOffset = 0;
  std::int32_t objectTextOffset = 6;

  std::int32_t visibleLayerCount = 0;
  std::int32_t visibleFrameCount = 0;
  std::int32_t layerRange = 0;
  std::int32_t frameRange = 0;
  std::int32_t lastDrawnFrame = -1;

 private:
  struct Redraw {
    bool request = false;
    bool layerView = false;
    bool frameView = false;
    bool cursor = false;
    std::int32_t row = -1;
  };
  void redraw(const Redraw& what);
  void paintChildren();
  void registerListeners();
  void computeTextOffsets();
  std::int32_t computeVisibleLayers() const;
  std::int32_t computeVisibleFrames() const;

  System::Config config_{"Edit"};
  System::Config::Int displayLayerRangeKey_{config_, "DisplayLayerRange", &displayLayerRange};
  System::Config::Int tempoGridKey_{config_, "TempoGrid", &tempoGrid};
  System::Config::Int showMoveObjectTimeKey_{config_, "ShowMoveObjectTime", &showMoveObjectTime};
  System::Config::Int layerWheelModeKey_{config_, "LayerWheelMode", &layerWheelMode};
  System::Config::Int displayObjectNameFromHeadKey_{config_, "DisplayObjectNameFromHead", &displayObjectNameFromHead};
  System::Config::Int displayWaveformKey_{config_, "DisplayWaveform", &displayWaveform};
  System::Config::Int hideObjectNameWaveformKey_{config_, "HideObjectNameWaveform", &hideObjectNameWaveform};
  std::optional<System::Config::Saver> saver_;
  // What the edit commands ask of the timeline.
  class Port : public Edit::TimelineWindow {
   public:
    explicit Port(EditComponent& owner) : owner_(owner) {}
    std::optional<Edit::TimelinePointer> getPointer() override;
    void repaintObjectArea() override;

   private:
    EditComponent& owner_;
  };
  Port port_{*this};
  System::Installer installed_;

  std::int32_t readDepth_ = 0;
  std::optional<Edit::ReadSection> read_;

  Window::WindowControlContainer container_;

 public:
  // The children, in paint order.
  Control::LayoutControl layout;
  Control::RectControl corner;
  SceneButtonControl sceneButton;
  std::unique_ptr<TimeGaugeControl> timeGauge;
  std::unique_ptr<EditLayerHeaderControl> layerHeader;
  std::unique_ptr<EditLayerObjectControl> objectArea;
  Control::ZoomGaugeControl zoomGauge;
  Control::ScrollBarControl verticalBar;
  Control::ScrollBarControl horizontalBar;
};

}  // namespace Component

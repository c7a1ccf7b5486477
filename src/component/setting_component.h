#pragma once
// The object settings window ("オブジェクト設定", "Window.setting"): the
// effects of the current scene's focus object, one panel per effect (an
// input shares its panel with the output after it) and one row per item,
// under a header with the section gauge and the add-filter button, with a
// vertical scroll bar. It keeps the slider options of the rows in its
// section "Setting", the effect clipboard of the panels and the current
// section index that decides which section point's values the rows show.
//
// One instance, built by start-up after the edit service; while it lives
// it is the edit model's settings window (refreshes at the end of update
// sections) and the effect framework's row factory. User-interface thread
// only.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "control/scroll_bar.h"
#include "control/simple_controls.h"
#include "edit/edit_service.h"
#include "edit/neighbours.h"
#include "effect/neighbours.h"
#include "system/config.h"
#include "system/event_service.h"
#include "system/installer.h"
#include "window/window_client.h"
#include "window/window_control.h"

namespace Component {

class EffectSetting;
class SettingHeader;

// Which values a row shows at a frame: the sections of an object, the
// section (or nearest point) index and the nearest point. With mode 2 the
// section holding the frame, otherwise the nearest point; the object's end
// point lies on its last frame.
struct SectionPosition {
  std::int32_t count = 0;
  std::int32_t section = 0;
  std::int32_t point = 0;
};
SectionPosition findSectionPosition(const Effect::ObjectTiming& object, std::int32_t frame, std::int32_t viewMode);

class SettingComponent : public Window::WindowClientRenderTarget,
                         public Edit::EditInstance,
                         public Event::EventInstance,
                         public Edit::SettingWindow,
                         public Effect::ItemControlFactory {
 public:
  struct Options {
    std::int32_t sectionViewMode = 2;
    std::int32_t slideMouseHidden = 0;
    std::int32_t sliderButtonHidden = 0;
    std::int32_t sliderCursorHidden = 0;
    std::int32_t sliderMoveMode = 1;
    std::int32_t sliderMoveRatio = 100;
    std::int32_t displayPositionByFrame = 0;
    std::int32_t sliderDirectMove = 0;
  };

  SettingComponent();
  ~SettingComponent() override;
  static SettingComponent* Get() { return instance_; }
  Edit::EditService* edit() const { return editService; }
  Event::EventService* events() const { return eventService; }

  void setObject(const std::shared_ptr<Edit::Object>& object);
  void onFrameChanged(std::int32_t frame);
  // Section count, section index and point index of the shown object at a
  // frame.
  void computeSectionIndex(std::int32_t frame);
  // The same, then the rows and the gauge show the new section.
  void updateSectionIndex(std::int32_t frame) override;
  void rebuild();
  void layoutPanels();
  void refreshItemSections();
  void setScroll(std::int32_t position);
  // The shown object updated (empty: any object).
  void onObjectUpdated(const std::shared_ptr<Edit::Object>& object);
  // Applies a changed option: rebuilds and repaints everything.
  void applyOptions(bool sectionView);

  // Window operations.
  void procPaint() override;
  void procMove() override;
  void procMouseDrag(std::int32_t dx, std::int32_t dy) override;
  void procRButtonDown(std::int32_t x, std::int32_t y) override;
  void procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) override;
  void addMenuItems(Window::MenuBuilder& menu) override;
  // The options submenu alone (also the section gauge's menu).
  void addOptionItems(Window::MenuBuilder& menu);
  // "スライダーの移動量の設定": the drag mode and its sensitivity.
  void showSliderDialog();

  // Edit::SettingWindow.
  bool hasObject() override { return object != nullptr; }
  void resetSectionIndex() override { sectionCount = 0; }
  void rebuildPanels() override;
  void refreshRows() override;
  std::shared_ptr<Edit::Object> getObject() override { return object; }
  std::int32_t getSectionIndex() override { return sectionIndex; }
  void notifySectionIndex(std::int32_t index) override;
  void showPendingValues(const Effect::EffectBase& effect, const Effect::EffectBase& copy) override;

  // Effect::ItemControlFactory.
  std::shared_ptr<EffectItemBaseControl> createControl(Effect::ItemControlKind kind,
                                                       Window::WindowControlContainer& container,
                                                       std::shared_ptr<Effect::EffectBase>& effect,
                                                       Effect::EffectItem& item) override;
  bool displayPositionByFrame() override { return options.displayPositionByFrame != 0; }
  void setNumberDisplay(EffectSetting& panel, const Effect::EffectItem& item, NumberConversion toDisplay,
                        NumberConversion fromDisplay, double step) override;
  void addFileRowIcon(EffectSetting& panel, const Effect::EffectItem& item, const std::wstring& tooltip,
                      std::function<void()> command) override;
  void showPopupMenu(const std::vector<Effect::MenuEntry>& entries) override;

  // The panel showing an effect (as its first or second effect), or null.
  EffectSetting* findPanel(const Effect::EffectBase* effect) const;
  // Every panel repaints, the strip below them too.
  void paintPanels();
  // Swaps two neighbouring panels.
  void swapPanels(std::size_t first);

  std::int32_t sectionIndex = 0;
  std::int32_t pointIndex = 0;
  std::int32_t sectionCount = 0;
  Options options;
  std::vector<std::shared_ptr<Effect::EffectBase>> clipboard;
  std::shared_ptr<Edit::Object> object;
  std::int32_t totalHeight = 0;
  std::int32_t headerHeight;
  std::int32_t dragOrigin = 0;
  std::int32_t scrollPosition = 0;
  // The frame the gauge shows.
  std::int32_t currentFrame = 0;

  Window::WindowControlContainer children;
  Control::LayoutControl listArea;
  std::unique_ptr<SettingHeader> header;
  Window::WindowControlContainer panelContainer;
  std::vector<std::unique_ptr<EffectSetting>> panels;
  Control::ScrollBarControl scrollBar;

 private:
  void registerListeners();
  void applySliderOptions();
  void paintBelowPanels();
  void updateHeader();
  std::int32_t sceneFrame() const;
  // The scroll range and the container's origin, without painting.
  void applyScroll(std::int32_t position);

  System::Config config_{"Setting"};
  System::Config::Int sectionViewModeKey_{config_, "SectionViewMode", &options.sectionViewMode};
  System::Config::Int slideMouseHiddenKey_{config_, "SlideMouseHidden", &options.slideMouseHidden};
  System::Config::Int sliderButtonHiddenKey_{config_, "SliderButtonHidden", &options.sliderButtonHidden};
  System::Config::Int sliderCursorHiddenKey_{config_, "SliderCursorHidden", &options.sliderCursorHidden};
  System::Config::Int sliderMoveModeKey_{config_, "SliderMoveMode", &options.sliderMoveMode};
  System::Config::Int sliderMoveRatioKey_{config_, "SliderMoveRatio", &options.sliderMoveRatio};
  System::Config::Int displayPositionByFrameKey_{config_, "DisplayPositionByFrame", &options.displayPositionByFrame};
  System::Config::Int sliderDirectMoveKey_{config_, "SliderDirectMove", &options.sliderDirectMove};
  std::optional<System::Config::Saver> saver_;
  System::Installer installed_;
  // Cleared when the window goes: the listeners stay with the event service.
  std::shared_ptr<SettingComponent*> alive_;
  static inline SettingComponent* instance_ = nullptr;
};

}  // namespace Component

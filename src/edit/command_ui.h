#pragma once
// What the scene operations and edit commands ask of the windows, menus and
// dialogs built on the edit model. The user-interface layer installs its
// implementation at start-up; until then every dialog answers as if the
// user had cancelled, no key is held and nothing is shown, so no command
// ever waits for a window that does not exist.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Effect {
class EffectItemNumber;
}

namespace Edit {

class Object;
class Scene;

// A pop-up or main menu being filled.
class CommandMenu {
 public:
  virtual ~CommandMenu() = default;
  // The menu translates the text; a greyed item cannot be chosen.
  virtual void insertItem(const std::wstring& text, std::function<void()> command, bool enabled) = 0;
  virtual void insertSeparator() = 0;
};

// Release watches a control's window can arm: it then hears the release of
// the Ctrl key or of the mouse button and decides again.
constexpr std::int32_t kWatchControlKey = 17;  // VK_CONTROL
constexpr std::int32_t kWatchMouseRelease = 0x10000;

// The control that changes the selection (timeline, preview).
class SelectControl {
 public:
  virtual ~SelectControl() = default;
  // The code its window watches for; 0 when none is armed.
  virtual std::int32_t getReleaseWatch() const = 0;
  virtual void armReleaseWatch(std::int32_t code) = 0;
};

// The values of the scene dialog.
struct SceneSetting {
  std::wstring name;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t rate = 0;
  std::int32_t scale = 0;
  std::int32_t audioRate = 0;
};

// The last pointer position the timeline saw inside its object area, with
// the origin of its layer and frame grid, in window pixels.
struct TimelinePointer {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t originX = 0;
  std::int32_t originY = 0;
  std::int32_t layerHeight = 1;
};

// The preview's display aids that the render service draws from.
enum class DisplayAid : std::uint8_t { GridXY, CameraGrid, CameraFreeView, ClippingObject };

class CommandUi {
 public:
  virtual ~CommandUi() = default;

  // The one-line name dialog; none when cancelled.
  virtual std::optional<std::wstring> inputString(const std::wstring& title, const std::wstring& text);
  // The scene dialog; false when cancelled. Without withName it has no
  // name row. The dialog keeps the values within its ranges.
  virtual bool editSceneSetting(const std::wstring& title, SceneSetting& values, bool withName);
  // The frame-length dialog (seconds or frames through the scene's rate);
  // the frames value, none when cancelled.
  virtual std::optional<std::int32_t> inputFrameLength(const std::wstring& title, std::int32_t frames,
                                                       const Scene& scene);
  // The one-number dialog; none when cancelled.
  virtual std::optional<double> inputNumber(const std::wstring& title, const std::wstring& label, double value,
                                            double minimum, double maximum);
  // A warning box with OK and Cancel over the main window (playback
  // stopped first), the text through the message table: true for OK.
  virtual bool showConfirm(const std::wstring& text);
  // The frame rate to show for a rate and scale: the system settings' table
  // entry for the pair, else rate ÷ scale.
  virtual double frameRateToValue(std::int32_t rate, std::int32_t scale);

  virtual bool isControlKeyDown();
  // True while some control captures the mouse (a drag is under way).
  virtual bool isMouseCaptured();
  // The tooltip at the mouse cursor, moved down by the cursor's height.
  virtual void showToolTipAtCursor(const std::wstring& text);

  // Timeline: the pointer when it was last inside the object area.
  virtual std::optional<TimelinePointer> getTimelinePointer();
  virtual void repaintObjectArea();

  // Time-control window: whether a time-control movement makes its item
  // the window's target ("ShowWindowTargetMovement"), and doing so.
  virtual bool isTimeWindowFollowingMovement();
  virtual void setTimeWindowTarget(const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item);

  virtual void setDisplayAid(DisplayAid aid, bool enable);
};

// The installed user interface, or one that shows nothing.
CommandUi& commandUi();
void setCommandUi(CommandUi* ui);

}  // namespace Edit

#pragma once
// What the edit model asks of the subsystems that build on it: the movie
// player, the waveform cache, the settings windows, the windows, menus and
// dialogs that edit commands use, the project and alias dialogs with the
// footer, and the timeline's zoom steps. Each installs its entries with a
// System::Installer when it is created, and they go with it. Until then the
// edit model behaves as if there were nothing to stop or refresh, every
// dialog answers as if the user had cancelled, no key is held and nothing is
// shown, so no command ever waits for a window that does not exist and
// nothing is written or overwritten without the user's consent.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Effect {
class EffectBase;
class EffectItemNumber;
class EffectItemText;
}  // namespace Effect

namespace Edit {

class Object;
class Scene;

// The movie player.
class PlayerServices {
 public:
  virtual ~PlayerServices() = default;
  // Stops playback of the current scene; keepCursor returns to where it
  // began.
  virtual void stop(bool keepCursor) = 0;
};

// The caches of what scenes make: their frames and sound as other scenes
// show them, and the waveforms of the timeline.
class SceneCacheServices {
 public:
  virtual ~SceneCacheServices() = default;
  // Aborts and waits for every queued waveform task.
  virtual void drain() = 0;
  // The scene left the project (deleted, or the project closed): what was
  // cached of it goes, as a scene made later under its id is another.
  virtual void forgetScene(std::int32_t id) = 0;
};

// The object settings window.
class SettingWindow {
 public:
  virtual ~SettingWindow() = default;
  virtual bool hasObject() = 0;
  virtual void resetSectionIndex() = 0;
  // Drops every effect panel and builds them again for its object.
  virtual void rebuildPanels() = 0;
  // Every panel re-reads its effect's enable and lock state and every row
  // its item's value.
  virtual void refreshRows() = 0;
  // The object it shows, null for none, and its current section.
  virtual std::shared_ptr<Object> getObject() = 0;
  virtual std::int32_t getSectionIndex() = 0;
  // Makes the section of its object at the frame current and redraws its
  // rows and section gauge.
  virtual void updateSectionIndex(std::int32_t frame) = 0;
  // Calls its section listeners with a new section index.
  virtual void notifySectionIndex(std::int32_t index) = 0;
  // The rows of the effect show the values of a copy of it that holds a
  // step not yet written (a drag ahead of the data), until they read the
  // effect again.
  virtual void showPendingValues(const Effect::EffectBase& /*effect*/, const Effect::EffectBase& /*copy*/) {}
};

// The time-control setting window and its curve editor.
class TimeSettingWindow {
 public:
  virtual ~TimeSettingWindow() = default;
  virtual std::shared_ptr<Object> getObject() = 0;
  virtual Effect::EffectBase* getEffect() = 0;
  virtual Effect::EffectItemNumber* getItem() = 0;
  // True when there was a target.
  virtual bool clearTarget() = 0;
  virtual void loadControlAnchors(const std::vector<double>& curve) = 0;
  virtual void relayout() = 0;
  virtual void updateHeader() = 0;
  // "ShowWindowTargetMovement": a time-control movement makes its item the
  // target.
  virtual bool followsMovement() { return false; }
  // Makes the item of the object the target and shows the window.
  virtual void showTarget(const std::shared_ptr<Object>&, Effect::EffectItemNumber&) {}
};

// The colour setting window.
class ColorWindow {
 public:
  virtual ~ColorWindow() = default;
  // Reloads the colour of its target item and repaints.
  virtual void updateValue() = 0;
};

// The text setting window and its edit control.
class TextSettingWindow {
 public:
  virtual ~TextSettingWindow() = default;
  virtual std::shared_ptr<Object> getObject() = 0;
  virtual Effect::EffectBase* getEffect() = 0;
  // Null when it shows no text item.
  virtual Effect::EffectItemText* getItem() = 0;
  virtual void clearTarget() = 0;
  virtual const std::wstring& getText() = 0;
  // Sets the edit control's text and brings its layout and scroll range up
  // to date.
  virtual void setText(const std::wstring& text) = 0;
  virtual void relayout() = 0;
};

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
// the origin of its layer and frame grid, in the same pixels.
struct TimelinePointer {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t originX = 0;
  std::int32_t originY = 0;
  std::int32_t layerHeight = 1;
};

// The timeline window, as the edit commands reach it.
class TimelineWindow {
 public:
  virtual ~TimelineWindow() = default;
  // The pointer while it is over the object area; none once it left.
  virtual std::optional<TimelinePointer> getPointer() = 0;
  virtual void repaintObjectArea() = 0;
};

// The preview's display aids that the render service draws from.
enum class DisplayAid : std::uint8_t { GridXY, CameraGrid, CameraFreeView, ClippingObject };

// The edit commands' view of the user interface. The base class answers
// headless: every dialog is cancelled, no key is held and no drag is under
// way, the timeline has no pointer, the time-control window follows no
// movement, a frame rate shows as rate ÷ scale (0 for scale 0), and nothing
// is shown or repainted. The user-interface layer overrides it.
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
  // Ends the press in hand as its release would: the pressed control
  // writes its last value and ends its gesture.
  virtual void endPress();
  // The tooltip at the mouse cursor, moved down by the cursor's height.
  virtual void showToolTipAtCursor(const std::wstring& text);
  // A pop-up menu at the mouse cursor that fill builds; the chosen item's
  // command runs after the menu closes.
  virtual void showPopupMenu(const std::function<void(CommandMenu&)>& fill);

  // Timeline: the pointer while it is over the object area, and the
  // area's repaint; both ask the installed timeline window.
  virtual std::optional<TimelinePointer> getTimelinePointer();
  virtual void repaintObjectArea();

  // Time-control window: whether a time-control movement makes its item
  // the window's target ("ShowWindowTargetMovement"), and doing so; both
  // ask the installed time-control window.
  virtual bool isTimeWindowFollowingMovement();
  virtual void setTimeWindowTarget(const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item);

  virtual void setDisplayAid(DisplayAid aid, bool enable);
};

// The question asked when code that was not trusted comes with a file:
// the project opened, or objects brought in from an alias, a legacy object
// file or a dropped text.
struct CodeQuestion {
  // Where the code is: one object's effect and the start of its code.
  struct Site {
    std::wstring scene;
    std::int32_t layer = 0;  // from 0
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::wstring effect;  // the registry name
    std::wstring code;    // its start, on one line
  };
  std::wstring file;
  bool project = false;  // the file is the project being opened
  std::vector<Site> sites;
};

// The project, alias and backup code's dialogs and the main window's
// footer. Without them every dialog is cancelled and the footer text goes
// nowhere.
class ProjectDialogs {
 public:
  virtual ~ProjectDialogs() = default;
  // Whether the code the question names may run with every library; true
  // only when the user trusts it (without a dialog it runs restricted).
  virtual bool confirmTrustCode(const CodeQuestion&) { return false; }
  // The save-file dialog; filter is the file-dialog filter text (parts
  // ending with NUL). True on OK with the chosen path written back.
  virtual bool showSaveFileDialog(std::wstring& path, const std::wstring& filter) = 0;
  // The alias dialog titled "エイリアスを作成 - " + subject with the name
  // item "エイリアス名" and the label box; true on OK.
  virtual bool openAliasDialog(const std::wstring& subject, std::wstring& name, std::wstring& label,
                               const std::vector<std::wstring>& labels) = 0;
  // A message box with an error icon and an OK button, untranslated.
  virtual void showErrorBox(const std::wstring& text, const std::wstring& caption) = 0;
  // The footer's status text; the empty text clears it.
  virtual void setStatus(const std::wstring& text) = 0;
};

struct Neighbours {
  // Without a player nothing is stopped before an edit.
  PlayerServices* player = nullptr;
  // Without the caches nothing is drained on a scene change, nor
  // forgotten when a scene goes.
  SceneCacheServices* sceneCache = nullptr;
  // Without a window there is nothing to refresh after an update section.
  SettingWindow* setting = nullptr;
  TimeSettingWindow* time = nullptr;
  ColorWindow* color = nullptr;
  TextSettingWindow* text = nullptr;
  // Without the timeline no pointer is over it: paste goes to the current frame.
  TimelineWindow* timeline = nullptr;
  // Reached through commandUi(), which answers headless without it.
  CommandUi* ui = nullptr;
  ProjectDialogs* dialogs = nullptr;
  // Whether a zoom value is one of the timeline's steps. Without it every
  // value is refused, so a zoom read from a file becomes 10000.
  bool (*isZoomStep)(std::int32_t value) = nullptr;
};

// The installed services.
Neighbours& neighbours();

// The installed user interface, or the headless one.
CommandUi& commandUi();

}  // namespace Edit

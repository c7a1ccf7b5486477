#pragma once
// What the edit model asks of the subsystems that build on it: the movie
// player, the waveform cache and the settings windows. Each installs its
// implementation when it is created and removes it when it goes; until
// then the edit model behaves as if there were nothing to stop or refresh.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Effect {
class EffectBase;
class EffectItemNumber;
class EffectItemText;
}  // namespace Effect

namespace Edit {

class Object;

// The movie player.
class PlayerServices {
 public:
  virtual ~PlayerServices() = default;
  // Stops playback of the current scene; keepCursor returns to where it
  // began.
  virtual void stop(bool keepCursor) = 0;
};

// The waveform cache.
class WaveformServices {
 public:
  virtual ~WaveformServices() = default;
  // Aborts and waits for every queued waveform task.
  virtual void drain() = 0;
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

struct Neighbours {
  PlayerServices* player = nullptr;
  WaveformServices* waveform = nullptr;
  SettingWindow* setting = nullptr;
  TimeSettingWindow* time = nullptr;
  ColorWindow* color = nullptr;
  TextSettingWindow* text = nullptr;
};

// The installed services; subsystems set their own member.
Neighbours& neighbours();

}  // namespace Edit

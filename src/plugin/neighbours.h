#pragma once
// What media input and output ask of the subsystems built on them: the
// dialog that asks whether a module may run, the renders that file output
// writes, and the windows, boxes and notices of a file output. The render
// service, the dialogs and the windows install them with a
// System::Installer. Until then every module the list does not know is
// declined unasked (and the refusal logged), so nothing unasked ever runs;
// an output gets no frames or sound; and every dialog of an output answers
// as if the user had cancelled, so nothing is written without a path the
// user chose.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/wait.h"

namespace Media {
class AudioBuffer;
class ImageBuffer;
}  // namespace Media

namespace Plugin {

class OutputPlugin;

// Renders of the current scene for file output (type 3 requests).
class OutputRender {
 public:
  using ImageDone = std::function<void(std::shared_ptr<Media::ImageBuffer>)>;
  using AudioDone = std::function<void(const Media::AudioBuffer&)>;
  // Whether the output that asked has stopped; any thread.
  using Stopped = std::function<bool()>;
  virtual ~OutputRender() = default;
  // Queues the frame's render; done runs on the render thread with the frame
  // read back in the format (straight alpha when asked), or not at all when
  // the render fails or is dropped. A request whose output stopped is given
  // up without done: before it runs, or, when the stopper then interrupts
  // the renders (System::CodeBudget::interruptAll), while it runs.
  virtual void requestFrame(std::int32_t frame, std::uint32_t format, bool straightAlpha, ImageDone done,
                            Stopped stopped) = 0;
  // The same for the frame's stereo sound.
  virtual void requestAudio(std::int32_t frame, AudioDone done, Stopped stopped) = 0;
  // Return when every request queued before has run.
  virtual void flushVideo() = 0;
  virtual void flushAudio() = 0;
};

// The windows, boxes and dialogs of a file output. This base answers
// headless: every dialog is cancelled, every question answered No, boxes
// and notices go to the log, and nothing waits on the progress timer.
class OutputUi {
 public:
  virtual ~OutputUi() = default;
  // The common save dialog (playback stopped first, title translated), with
  // the plugin's settings button and text when a plugin is given, starting
  // in the folder when the path names none. True on OK with the chosen path
  // written back.
  virtual bool showSaveFileDialog(std::wstring& path, const std::wstring& filter, const std::wstring& title,
                                  OutputPlugin* plugin, bool defaultExtension, bool overwritePrompt,
                                  const std::wstring& folder);
  // Playback stopped, then a warning box with OK and Cancel over the main
  // window, the text and title as given: true for OK.
  virtual bool confirm(const std::wstring& text, const std::wstring& title);
  // Playback stopped, then an exclamation box with OK.
  virtual void showExclamation(const std::wstring& text, const std::wstring& title);
  // The footer's status (title translated there), detail and progress 0 to
  // 1; an empty title clears it.
  virtual void setStatus(const std::wstring& title, const std::wstring& detail, float progress);
  // The footer's marker that work goes on, at its step while a status
  // shows; each new step moves it.
  virtual void setActivity(std::int32_t step);
  // Greys or enables the five top-level menus of the main menu.
  virtual void enableMenus(bool enabled);
  // The user-interface loop calls back when the handle is signalled.
  virtual void addWaitHandle(Platform::HANDLE handle, std::function<void()> callback);
  virtual void removeWaitHandle(Platform::HANDLE handle);
  // The notification balloon (shown 5 seconds), then the sound file played
  // asynchronously when the path is not empty.
  virtual void showCompletionNotice(const std::wstring& title, const std::wstring& text, const std::wstring& sound);
  // The savers' settings dialogs; each returns false when cancelled.
  virtual bool editAviSetting(std::wstring& videoType, std::wstring& audioType);
  // A pop-up menu at the cursor with radio items; the chosen index.
  virtual bool choosePopupItem(const std::vector<std::wstring>& items, std::int32_t& checked);
  virtual bool inputInteger(const std::wstring& title, const std::wstring& label, std::int32_t& value,
                            std::int32_t minimum, std::int32_t maximum);
  virtual bool editImageSaveSetting(std::int32_t& transparent, std::int32_t& quality);
};

struct Neighbours {
  // Asks the user whether a module may run, shown the module's key; true
  // when it may.
  bool (*confirmTrust)(const std::wstring& fileText) = nullptr;
  // Without it no frame or sound reaches an output.
  OutputRender* outputRender = nullptr;
  // Reached through outputUi(), which answers headless without it.
  OutputUi* outputUi = nullptr;
};

Neighbours& neighbours();

// The installed output user interface, or the headless one.
OutputUi& outputUi();

}  // namespace Plugin

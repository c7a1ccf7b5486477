#pragma once
// The user-interface thread's notice board: listener lists through which
// services and windows announce changes, and the executor of the commands
// that other threads post to the user-interface thread.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "system/clipboard.h"
#include "system/render_task_type.h"
#include "system/service.h"

namespace Edit {
class Object;
}

namespace Event {

enum class EventCommandType : std::int32_t {
  RenderVideo = 0,
  RenderAudio = 1,
  LoadWaveform = 2,
  ThrowException = 3,
  ShowException = 4,
  ShowError = 5,
  SetClipboardImage = 6,
  OutputFileEnd = 7,
};

// Listeners called in the order they were added. Fired and joined on the
// user-interface thread only.
template <typename... Args>
class EventList {
 public:
  using Callback = std::function<void(Args...)>;

  // An empty callable is not added.
  void add(Callback callback) {
    if (callback) entries_.push_back(std::move(callback));
  }
  // Listeners added while firing are called from the next firing on. An
  // exception from a listener ends the firing and reaches the caller.
  void operator()(Args... args) const {
    // A deque keeps its elements in place while it grows.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) entries_[i](args...);
  }
  std::size_t size() const { return entries_.size(); }

 private:
  std::deque<Callback> entries_;
};

using ObjectRef = const std::shared_ptr<Edit::Object>&;

class EventService : public System::Service<EventService> {
 public:
  EventService();
  ~EventService();
  EventService(const EventService&) = delete;
  EventService& operator=(const EventService&) = delete;

  EventList<int> onChangeFrame;                             // frame
  EventList<int, int> onChangeDisplayFrame;                 // first frame, frame count
  EventList<int, int> onChangeSelectFrame;                  // start, end (-1, -1: none)
  EventList<ObjectRef> onChangeFocusObject;                 // may be empty
  EventList<int> onChangeSelectSection;                     // section index
  EventList<int> onChangeScene;                             // scene id
  EventList<Render::RenderTaskType, int> onRenderVideo;     // type, frame
  EventList<Render::RenderTaskType, int> onRenderAudio;     // type, frame
  EventList<> onLoadWaveform;
  EventList<ObjectRef> onUpdateObject;                      // empty: several objects
  EventList<> onUpdateLayer;
  EventList<> onChangeSelectObject;
  EventList<> onChangeBookmark;
  EventList<bool> onChangePlayState;                        // playing
  EventList<> onApplicationReady;
  EventList<> onApplicationExit;

  // Runs one command on the user-interface thread. param carries what the
  // command needs: a frame (0, 1), an owned System::Exception* (3, 4), an
  // owned std::wstring* (5), a const System::Clipboard::Image* (6). The
  // boxes of 4 and 5 are told (system/notice.h): one at a time, never
  // inside another's loop, a burst of one kind in one box.
  void processEventCommandMessage(EventCommandType command, std::int64_t param);

  // Posting from any thread; each returns false when no user-interface
  // thread exists. A command that is never executed frees what it carries.
  static bool postEventCommand(EventCommandType command, std::int64_t param = 0);
  // Commands 3 (rethrow on the user-interface thread) and 4 (show). 4 and
  // 5 posted within a gathering (System::Notice::Gathering) go with it.
  static bool postException(EventCommandType command, const std::exception& e);
  static bool postError(const std::wstring& text);
  // The same for a text that a worker may meet again and again (a file on
  // every frame): shown the first time only in the round (userAct) it was
  // met in, while the project stays open. Without a user-interface thread
  // the text is shown at once.
  static void postErrorOnce(const std::wstring& text, std::uint64_t round);
  // The same in a warning box (System::Notice::postWarning), for what was
  // done all the same: the text already in the interface's language.
  static void postWarningOnce(const std::wstring& text, std::uint64_t round);
  // What the user brings in (a drop, an open, an import, a file chosen) is
  // answered each time: each such act begins a round, in which the texts
  // told in an earlier one are told again.
  static void beginUserAct();
  // The round of the last such act; from any thread.
  static std::uint64_t userAct();
  // Another project is opened: its failures are shown anew, even those
  // that read as the last one's (its objects have the same names).
  static void forgetErrorsShownOnce();
  // Command 6, synchronous: returns once the clipboard holds the image.
  // Never from a thread the user-interface thread may wait for.
  static bool sendClipboardImage(const System::Clipboard::Image& image);
  // Command 6, posted: the command keeps the image until it has run.
  static bool postClipboardImage(std::shared_ptr<const System::Clipboard::Image> image);
};

// Mix-in of the windows and controls that fire or join lists.
class EventInstance {
 public:
  EventInstance() : eventService(EventService::Get()) {}

 protected:
  EventService* eventService;
};

}  // namespace Event

#pragma once
// A script run that fails is shown where the user looks, not only in the
// log; the log lines are written apart and stay as they are. Both kinds of
// failure take one way: a run past its time limit, and an error (a
// run-time or load error, a memory limit).
//
// While an export runs, a run past its time limit stops the export with
// the failure, naming the object; an error lets the export go on, and its
// end notice names each object with the frames it is missing from and the
// error. Otherwise playback stops and one box names the object (layer,
// frames, script and, for an error, its line). Each failure of an object is
// named once while the object lives: an error by its line and text, not by
// the chunk name that carries the code (an edit that leaves the error does
// not name it again, a new error is named), the time limit once until the
// project changes; another project's objects are named anew. The boxes
// are told (system/notice.h): one at a time and never over a question or
// inside another box, the failures of one frame and those that wait
// together in one box, and a later failure of an object that waits takes
// its place.
//
// While its user types into an object's code (TypedCode), each key makes
// new code that may fail anew: the object's failures go to the status bar
// instead of a box, until a frame shows the code no longer failing. When
// the typing ends (the editor loses the focus) with the code as last typed
// still failing, that failure is named as any other, so one box at most.
// A run outside a render names no object: its log line serves.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Edit {
class Object;
}

namespace Plugin {

class ScriptPluginInstance;

// A Lua message in the form "[chunk]:LINE: text": its line and its text.
// None for any other form (a message without the chunk name, a line that
// is no number, an empty text).
struct ScriptMessage {
  std::int32_t line = 0;
  std::string text;
};
std::optional<ScriptMessage> splitScriptMessage(const std::string& message);

// The run failed with the message (the library's, or the bound's). Any
// thread; what the user sees is decided on the user-interface thread.
void reportScriptFailure(const ScriptPluginInstance& run, const std::string& message);

// A preview frame reached the screen (user-interface thread): code being
// typed that did not fail on it is taken off the status bar.
void scriptFrameShown();

// An editor's share in the rule above: the editor calls typed after each
// change its user typed into the object (after the change is applied), and
// ended when it loses the focus. Going with its editor, it ends the typing
// without a box. User-interface thread only.
class TypedCode {
 public:
  TypedCode() = default;
  ~TypedCode();
  TypedCode(const TypedCode&) = delete;
  TypedCode& operator=(const TypedCode&) = delete;

  void typed(const std::shared_ptr<Edit::Object>& object);
  void ended();

 private:
  std::weak_ptr<Edit::Object> object_;
};

}  // namespace Plugin

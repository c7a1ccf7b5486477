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
// named once while the object lives: an error by its text (an edit that
// leaves the text does not name it again, a new text is named), the time
// limit once until the project changes; another project's objects are
// named anew. One box at a time is shown, so a failure that repeats every
// frame does not repeat its box, and a box waits while a question is open.
// A run outside a render names no object: its log line serves.
#include <cstdint>
#include <optional>
#include <string>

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

// The run failed with the message (the library's, or the bound's).
void reportScriptFailure(const ScriptPluginInstance& run, const std::string& message);

}  // namespace Plugin

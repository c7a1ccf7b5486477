#pragma once
// A script run that meets its time limit is shown where the user looks,
// not only in the log: while an export runs, the export stops with the
// failure, naming the object; otherwise playback stops and one box names
// the object (layer, frames, script). An object is named once until the
// project changes, and one box at a time is shown, so a failure that
// repeats every frame does not repeat its box.
namespace Plugin {

class ScriptPluginInstance;

void reportTimeLimit(const ScriptPluginInstance& run);

}  // namespace Plugin

#pragma once
// A watchdog for the runs of a library that can neither compile nor stop
// code on a timer of its own (Lua 5.1): a count hook looks at the clock
// only every so many instructions, and one instruction (a concatenation of
// large strings) or one library call can take long. The watchdog thread
// arms the hook of every state that runs Lua code on a thread whose run is
// past its time or whose budget was interrupted, so the code stops at its
// next instruction. Lua 5.1 keeps a hook for each coroutine; the states
// are the run's own and the coroutines it resumed, innermost last, each
// alive while it is listed.
#include <cstdint>

#include "script/lua_module.h"

namespace System {
class CodeBudget;
}

namespace Plugin::RunWatchdog {

// The calling thread's outermost run begins: from now on its states are
// watched against the deadline (script-clock nanoseconds) and the budget.
void begin(std::int64_t deadline, const System::CodeBudget* budget);
// It ends: nothing of the thread is watched any more.
void end();
// A state starts or stops running Lua code on the calling thread.
void enter(const LuaModule& lua, Lua::State* state, Lua::Hook hook);
void leave();

}  // namespace Plugin::RunWatchdog

#pragma once
// A watchdog for what the hooks of a run cannot see for themselves: a count
// hook looks at the clock only every so many instructions, compiled code
// and a library's own C functions run none, and one instruction (a
// concatenation of large strings) or one library call (C functions that
// call each other, never returning to an instruction) can take long. Once
// a run is past its time or its budget was interrupted, the watchdog
// interrupts the run's thread, which then arms the hooks of the states it
// runs so that they stop at their next instruction or call. The arming is
// done on the thread itself: LuaJIT changes its dispatch and its compiler's
// state as a hook is set, which no other thread may do while it runs. The
// states are the run's own and, where each coroutine has a hook of its own
// (Lua 5.1), the coroutines it resumed, innermost last, each alive while it
// is listed, as deep as they nest.
#include <cstddef>
#include <cstdint>

#include "script/lua_module.h"

namespace System {
class CodeBudget;
}

namespace Plugin::RunWatchdog {

// The hook mask of a run whose time is up: every instruction and every
// call, of a Lua or a C function, raises its error.
inline constexpr int kStopMask = Lua::kMaskCount | Lua::kMaskCall;

// The calling thread's outermost run begins: from now on it is watched
// against the deadline (script-clock nanoseconds) and the budget.
void begin(std::int64_t deadline, const System::CodeBudget* budget);
// It ends: nothing of the thread is watched any more.
void end();
// A state starts running Lua code on the calling thread; hook is what its
// arming sets. A state is entered after its hook is set. Returns the depth
// to leave to.
std::size_t enter(const LuaModule& lua, Lua::State* state, Lua::Hook hook);
// The state entered at that depth stops running Lua code, or is abandoned
// broken, and with it every state entered after it (a fault may have left
// them): none is armed again. Before its hook is taken away.
void leave(std::size_t depth);

}  // namespace Plugin::RunWatchdog

#pragma once
// The functions of the obj table (and setfont of the global table), by
// family. Each has the Lua C-function form and runs inside scriptEntry
// (script_call.h): it reads its arguments through the checks there, throws
// ScriptError for a misuse the script can repair and acts on the running
// instance of its thread.
#include "script/lua_api.h"
#include "script/script_instance.h"

namespace Plugin {

// The running instance and its plugin's entry points; a script function
// runs only while both are set.
inline ScriptPluginInstance& running() { return *currentInstance; }
inline const LuaModule& lua() { return *currentModule; }

namespace ObjFunctions {

// Values: getinfo, getvalue, getpoint, interpolation.
int getinfo(Lua::State* L);
int getvalue(Lua::State* L);
int getpoint(Lua::State* L);
int interpolation(Lua::State* L);

// Pixels: pixeloption, getpixel, putpixel, copypixel.
int pixeloption(Lua::State* L);
int getpixel(Lua::State* L);
int putpixel(Lua::State* L);
int copypixel(Lua::State* L);

// Buffers: copybuffer, clearbuffer.
int copybuffer(Lua::State* L);
int clearbuffer(Lua::State* L);

// Shaders: pixelshader, computeshader.
int pixelshader(Lua::State* L);
int computeshader(Lua::State* L);

// Options: setoption, getoption, setfont.
int setoption(Lua::State* L);
int getoption(Lua::State* L);
int setfont(Lua::State* L);

// Anchors: setanchor.
int setanchor(Lua::State* L);

// Images: load, draw, drawpoly.
int load(Lua::State* L);
int draw(Lua::State* L);
int drawpoly(Lua::State* L);

// Filters and sound: effect, getaudio.
int effect(Lua::State* L);
int getaudio(Lua::State* L);

}  // namespace ObjFunctions
}  // namespace Plugin

#pragma once
// Script failures in the log name the object whose run failed, as its box
// does ("Layer7 : name [1 - 100] : "), so that two objects that fail alike
// are told apart: the [SCRIPT] lines, the warnings of script exceptions and
// the values a script was refused.
#include <string>

namespace Render {
struct RenderObject;
}

namespace Effect {

// "Layer7 : name [1 - 100] : " for the object the context draws; nothing
// outside a render, or while nothing names objects (neighbours.h).
std::wstring failingObject(const Render::RenderObject* context);

// WARN "script exception: Layer7 : name [1 - 100] : what" with the tag.
void warnScriptException(const char* tag, const Render::RenderObject* context, const char* what);

}  // namespace Effect

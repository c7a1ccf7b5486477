// obj.setoption, obj.getoption and setfont: drawing options of the run, facts
// about its object and scene, and the text settings of obj.load "text".
#include <algorithm>
#include <cstring>

#include "edit/object.h"
#include "effect/movement.h"
#include "effect/number_item.h"
#include "effect/script_effect.h"
#include "media/gpu_image.h"
#include "media/neighbours.h"
#include "media/shader_list.h"
#include "media/state_list.h"
#include "script/obj_functions.h"
#include "script/script_buffers.h"
#include "script/script_call.h"
#include "script/neighbours.h"
#include "system/log.h"
#include "system/text.h"

namespace Plugin::ObjFunctions {

namespace {

bool is(const char* text, const char* word) { return std::strcmp(text, word) == 0; }

void readColor(Lua::State* L, int argument, float color[4]) {
  const std::int32_t packed = checkInt32(L, argument);
  color[0] = static_cast<float>((packed >> 16) & 0xff) / 255.0f;
  color[1] = static_cast<float>((packed >> 8) & 0xff) / 255.0f;
  color[2] = static_cast<float>(packed & 0xff) / 255.0f;
  color[3] = 1.0f;
}

// The camera parameters in the order of the script's keys; the up vector
// is seen negated.
struct CameraKey {
  const char* name;
  float ScriptCameraParams::*field;
  float sign;
};
constexpr CameraKey kCameraKeys[] = {
    {"x", &ScriptCameraParams::x, 1},     {"y", &ScriptCameraParams::y, 1},     {"z", &ScriptCameraParams::z, 1},
    {"d", &ScriptCameraParams::d, 1},     {"tx", &ScriptCameraParams::tx, 1},   {"ty", &ScriptCameraParams::ty, 1},
    {"tz", &ScriptCameraParams::tz, 1},   {"rz", &ScriptCameraParams::rz, 1},   {"ux", &ScriptCameraParams::ux, -1},
    {"uy", &ScriptCameraParams::uy, -1},  {"uz", &ScriptCameraParams::uz, -1},
};

void setDrawTarget(Lua::State* L, ScriptPluginInstance& run) {
  const char* target = checkString(L, 2);
  if (is(target, "framebuffer") || is(target, "frm")) {
    run.drawTarget.reset();
    return;
  }
  if (!is(target, "tempbuffer") && !is(target, "tmp")) raiseError("invalid drawtarget type");
  Render::RenderObject& context = run.getRenderVideoTarget();
  if (lua().lua_gettop(L) < 3) {
    run.drawTarget = findTempBuffer(context, "tempbuffer");
    return;
  }
  std::int32_t width = checkInt32(L, 3);
  std::int32_t height = checkInt32(L, 4);
  // A side without pixels makes an empty buffer, which nothing draws into.
  if (width <= 0 || height <= 0) width = height = 0;
  run.drawTarget = getOrCreateTempBuffer(L, context, "tempbuffer", static_cast<std::uint32_t>(width),
                                         static_cast<std::uint32_t>(height));
  const float transparent[4] = {0, 0, 0, 0};
  if (hasPixels(run.drawTarget.get())) run.drawTarget->clear(transparent);
}

void setSampler(Lua::State* L, Render::RenderObject& context) {
  const char* name = checkString(L, 2);
  // Linear filtering with a transparent border, clamped, or wrapped.
  static constexpr const char* kSamplers[] = {"clip", "clamp", "loop"};
  context.sampler = nullptr;
  // Without the resource service there are no shared samplers to choose:
  // the drawing keeps its default.
  Shader::SamplerStateList* samplers = Media::neighbours().shared.samplerStates;
  if (samplers == nullptr) return;
  for (std::size_t entry = 0; entry < std::size(kSamplers); ++entry) {
    if (is(name, kSamplers[entry])) context.sampler = samplers->get(entry).get();
  }
}

void setBlend(Lua::State* L, Render::RenderObject& context) {
  if (lua().lua_isnumber(L, 2) != 0) {
    context.blendMode = std::clamp(checkInt32(L, 2), 0, 23);
    return;
  }
  const char* name = checkString(L, 2);
  for (const Resource::BlendModeName& mode : Resource::kBlendModes) {
    if (is(name, mode.scriptName)) {
      context.blendMode = mode.mode;
      return;
    }
  }
  raiseError("invalid blend type");
}

void setCamera(Lua::State* L, Render::RenderObject& context) {
  if (context.cameraObject == nullptr) raiseError("no camera control");
  ScriptCameraParams params;
  const LuaModule& module = lua();
  if (module.lua_type(L, 2) == Lua::kTypeTable) {
    for (const CameraKey& key : kCameraKeys) {
      module.lua_getfield(L, 2, key.name);
      params.*key.field = key.sign * static_cast<float>(module.lua_tonumber(L, -1));
      module.pop(L, 1);
    }
  }
  if (!scriptRenderAccess().setCameraParams(context, params)) raiseError("no camera control");
}

int pushCamera(Lua::State* L, const Render::RenderObject& context) {
  ScriptCameraParams params;
  if (context.cameraObject == nullptr || !scriptRenderAccess().getCameraParams(context, params)) {
    raiseError("no camera control");
  }
  const LuaModule& module = lua();
  module.lua_createtable(L, 0, static_cast<int>(std::size(kCameraKeys)));
  for (const CameraKey& key : kCameraKeys) {
    module.lua_pushnumber(L, key.sign * params.*key.field);
    module.lua_setfield(L, -2, key.name);
  }
  return 1;
}

int pushTrackMode(Lua::State* L, ScriptPluginInstance& run) {
  const Effect::EffectItemNumber* item = run.findTrackItem(checkString(L, 2));
  if (item == nullptr) raiseError("invalid track name");
  if (item->movement == nullptr || dynamic_cast<const Effect::NoMove*>(item->movement) != nullptr) {
    lua().lua_pushinteger(L, 0);
  } else {
    lua().lua_pushstring(L, System::toUtf8(item->movement->name).c_str());
  }
  return 1;
}

// The name of the script filter |offset| effects away in the chain.
int pushScriptName(Lua::State* L, ScriptPluginInstance& run) {
  const int count = lua().lua_gettop(L);
  const std::int32_t offset = count >= 2 ? checkInt32(L, 2) : 0;
  const bool skipDisabled = count >= 3 && lua().lua_toboolean(L, 3) != 0;
  const Effect::ScriptEffect& self = run.getEffect();
  std::string name;
  const std::shared_ptr<Edit::Object>& object = run.getFrameContext().currentObject;
  if (object != nullptr) {
    const auto& chain = object->effects;
    const auto own = std::find_if(chain.begin(), chain.end(), [&self](const auto& e) { return e.get() == &self; });
    if (own != chain.end()) {
      auto at = static_cast<std::int64_t>(own - chain.begin());
      const std::int64_t step = offset < 0 ? -1 : 1;
      for (std::int64_t left = std::abs(static_cast<std::int64_t>(offset)); left > 0 && at >= 0;) {
        at += step;
        if (at < 0 || at >= static_cast<std::int64_t>(chain.size())) break;
        if (!skipDisabled || chain[static_cast<std::size_t>(at)]->disable == 0) --left;
      }
      if (at >= 0 && at < static_cast<std::int64_t>(chain.size())) {
        const auto* script = dynamic_cast<const Effect::ScriptEffect*>(chain[static_cast<std::size_t>(at)].get());
        if (script != nullptr && script->kind == Effect::kFilter) name = System::toUtf8(script->name);
      }
    }
  }
  lua().lua_pushstring(L, name.c_str());
  return 1;
}

}  // namespace

int setfont(Lua::State* L) {
  const int count = lua().lua_gettop(L);
  std::size_t length = 0;
  const char* name = checkString(L, 1, &length);
  const auto size = static_cast<float>(checkNumber(L, 2));
  ScriptTextSetting& setting = scriptTextSetting();
  setting.fontName = System::toWide(std::string_view(name, length));
  setting.size = size;
  if (count >= 3) setting.type = checkInt32(L, 3);
  if (count >= 4) readColor(L, 4, setting.color1);
  if (count >= 5) readColor(L, 5, setting.color2);
  return 0;
}

int setoption(Lua::State* L) {
  ScriptPluginInstance& run = running();
  const char* name = checkString(L, 1);
  if (is(name, "focus_mode")) {
    Render::RenderObject& context = run.getRenderVideoTarget();
    if (lua().lua_type(L, 2) == Lua::kTypeString && is(lua().lua_tolstring(L, 2, nullptr), "fixed_size")) {
      context.fixedSize = true;
    }
  } else if (is(name, "drawtarget") || is(name, "dst")) {
    setDrawTarget(L, run);
  } else if (is(name, "sampler")) {
    setSampler(L, run.getRenderVideoTarget());
  } else if (is(name, "blend")) {
    setBlend(L, run.getRenderVideoTarget());
  } else if (is(name, "culling")) {
    run.getRenderVideoTarget().culling = checkInt32(L, 2) != 0 ? 1 : 0;
  } else if (is(name, "billboard")) {
    run.getRenderVideoTarget().billboard = checkInt32(L, 2);
  } else if (is(name, "draw_state")) {
    run.drawState = lua().lua_toboolean(L, 2) != 0 ? 1 : 0;
  } else if (is(name, "camera_param")) {
    setCamera(L, run.getRenderVideoTarget());
  } else if (!is(name, "antialias") && !is(name, "shadow")) {
    System::Log::script(run.scriptSource->shownName(), "invalid set option name=%s", name);
  }
  return 0;
}

int getoption(Lua::State* L) {
  ScriptPluginInstance& run = running();
  const char* name = checkString(L, 1);
  const LuaModule& module = lua();
  if (is(name, "track_mode")) return pushTrackMode(L, run);
  if (is(name, "section_num")) {
    const Render::RenderObject& context = run.getFrameContext();
    const std::size_t bounds = context.object != nullptr ? context.object->boundaries.size() : 0;
    module.lua_pushinteger(L, static_cast<Lua::Integer>(bounds + 1));
  } else if (is(name, "multi_object")) {
    module.lua_pushboolean(L, run.getRenderVideoTarget().num != 1 ? 1 : 0);
  } else if (is(name, "camera_mode")) {
    module.lua_pushboolean(L, run.getRenderVideoTarget().cameraObject != nullptr ? 1 : 0);
  } else if (is(name, "camera_param")) {
    return pushCamera(L, run.getRenderVideoTarget());
  } else if (is(name, "gui")) {
    module.lua_pushboolean(L, run.getRenderVideoTarget().anchors != nullptr ? 1 : 0);
  } else if (is(name, "script_name")) {
    return pushScriptName(L, run);
  } else {
    raiseError("invalid get option name");
  }
  return 1;
}

}  // namespace Plugin::ObjFunctions

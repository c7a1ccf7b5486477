// obj.getinfo, obj.getvalue, obj.getpoint and obj.interpolation: values the
// system computes for a script.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "edit/object.h"
#include "effect/effect_items.h"
#include "effect/movement.h"
#include "effect/number_item.h"
#include "plugin/output_service.h"
#include "script/obj_functions.h"
#include "script/script_call.h"
#include "script/neighbours.h"
#include "system/curve.h"
#include "system/file.h"
#include "system/log.h"
#include "system/setting_service.h"
#include "system/text.h"

namespace Plugin::ObjFunctions {

namespace {

constexpr std::int32_t kImageMax = 16384;

std::int64_t counterNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Seconds per frame of the context's scene.
double secondsPerFrame(const Render::RenderObject& context) {
  const Effect::SceneTiming scene = context.scene != nullptr ? *context.scene : Effect::SceneTiming();
  return static_cast<double>(scene.scale) / scene.rate;
}

const Effect::ObjectTiming& timingOf(const Render::RenderObject& context) {
  static const Effect::ObjectTiming kNone;
  return context.object != nullptr ? *context.object : kNone;
}

bool beginsWithInput(const Edit::Object* object) {
  return object != nullptr && !object->effects.empty() && object->effects.front()->kind == Effect::kInput;
}

void makeCurrent(Render::RenderObject& context, const std::shared_ptr<Edit::Object>& object) {
  context.currentObject = object;
  context.object = object;
  Render::SectionTime::set(context.section, *object, context.frame, context.framePosition);
}

// The layer number of a "layer" target and the key after its ".": the
// number as std::stoi reads it; throws when it holds none.
std::int32_t parseLayerTarget(const std::string& target, std::string& key) {
  std::size_t pos = 5;
  while (pos < target.size() && (target[pos] == ' ' || target[pos] == '\t')) ++pos;
  std::size_t end = pos;
  while (end < target.size() && target[end] != '.' && static_cast<unsigned char>(target[end]) >= 32) ++end;
  const std::size_t dot = end < target.size() && target[end] == '.' ? end + 1 : target.size();
  key = target.substr(std::min(dot, target.size()));
  return std::stoi(target.substr(pos, end - pos));
}

// Moves the context to the time of getvalue's second and third arguments.
void moveToTime(Lua::State* L, Render::RenderObject& context, int count) {
  if (count < 2) return;
  const Effect::ObjectTiming& object = timingOf(context);
  double frame = checkNumber(L, 2) / secondsPerFrame(context) + object.start;
  if (count >= 3) {
    const Lua::Integer k = checkInteger(L, 3);
    if (k < 0) {
      frame += object.end - object.start;
    } else if (k > 0) {
      const auto bounds = static_cast<Lua::Integer>(object.boundaries.size());
      const std::int32_t point = k <= bounds ? object.start + object.boundaries[static_cast<std::size_t>(k - 1)]
                                             : object.end;
      frame += point - object.start;
    }
  }
  context.frame = static_cast<std::int32_t>(std::trunc(frame));
  context.framePosition = frame;
  context.frameOffset = 0;
  if (context.object != nullptr) Render::SectionTime::set(context.section, object, context.frame, frame);
}

// The placement value of a target, from the view the current object's
// output gives its neutral placement; false for an unknown target.
bool placementValue(Render::RenderObject& context, const std::string& target, double& value) {
  static constexpr const char* kTargets[] = {"x",  "y",  "z",  "rx",   "ry",     "rz",
                                             "cx", "cy", "cz", "zoom", "aspect", "alpha"};
  if (std::find_if(std::begin(kTargets), std::end(kTargets), [&target](const char* t) { return target == t; }) ==
      std::end(kTargets)) {
    return false;
  }
  context.ox = context.oy = context.oz = 0;
  context.rx = context.ry = context.rz = 0;
  context.zoomX = context.zoomY = context.zoomZ = 1;
  context.cx = context.cy = context.cz = 0;
  context.alpha = 1;
  const Edit::Object* object = context.currentObject.get();
  const Effect::OutputView view = beginsWithInput(object) && object->effects.size() > 1
                                      ? object->effects[1]->getOutputView(context)
                                      : context.getPlacementView();
  const struct {
    const char* name;
    double value;
  } values[] = {
      {"x", view.x},
      {"y", view.y},
      {"z", view.z},
      {"rx", view.rotationX},
      {"ry", view.rotationY},
      {"rz", view.rotationZ},
      {"cx", view.centerX},
      {"cy", view.centerY},
      {"cz", view.centerZ},
      {"alpha", view.alpha},
      {"zoom", std::max({view.scaleX, view.scaleY, view.scaleZ}) * 100.0},
      {"aspect", ScriptPluginInstance::aspectOf(view.scaleX, view.scaleY)},
  };
  for (const auto& entry : values) {
    if (target == entry.name) value = entry.value;
  }
  return true;
}

// The frame of section point j of the object: its start, its end, or a
// section boundary (past the end when the boundary is missing).
std::int32_t pointFrame(const Effect::ObjectTiming& object, std::int64_t j, std::int64_t valueCount) {
  if (j <= 0) return object.start;
  if (j >= valueCount - 1) return object.end;
  const auto k = static_cast<std::size_t>(j - 1);
  return k < object.boundaries.size() ? object.start + object.boundaries[k] : object.end + 1;
}

int pushPointValues(Lua::State* L, const Effect::EffectItemNumber& item, int count) {
  const std::int32_t k = checkInt32(L, 1);
  if (count < 2) {
    lua().lua_pushnumber(L, item.getPointValue(k));
    return 1;
  }
  const std::int32_t d = checkInt32(L, 2);
  const std::int32_t n = count >= 3 ? checkInt32(L, 3) : 1;
  if (n < 1) return 0;
  reserveResults(L, n);
  for (std::int32_t i = 0; i < n; ++i) lua().lua_pushnumber(L, item.getGroupItem(d + i).getPointValue(k));
  return n;
}

int pushLink(Lua::State* L, const Effect::EffectItemNumber& item) {
  std::int64_t place = 0;
  std::int64_t size = 1;
  if (item.group != nullptr && item.group->linked) {
    const auto& members = item.group->members;
    const auto found = std::find(members.begin(), members.end(), &item);
    if (found != members.end()) {
      size = static_cast<std::int64_t>(members.size());
      place = (found - members.begin()) % size;
    }
  }
  lua().lua_pushinteger(L, static_cast<Lua::Integer>(place));
  lua().lua_pushinteger(L, static_cast<Lua::Integer>(size));
  return 2;
}

}  // namespace

int getinfo(Lua::State* L) {
  const std::string name = checkString(L, 1);
  const LuaModule& module = lua();
  if (name == "clock") {
    const Setting::SettingService* settings = Setting::SettingService::Get();
    const std::int64_t start = settings != nullptr ? settings->startCounter : 0;
    const std::int64_t frequency = settings != nullptr ? settings->counterFrequency : 1000000000;
    module.lua_pushnumber(L, static_cast<double>(counterNow() - start) / static_cast<double>(frequency));
  } else if (name == "script_time") {
    const auto* run = dynamic_cast<LuaInstance*>(&running());
    const std::int64_t start = run != nullptr ? run->startCounter : counterNow();
    module.lua_pushnumber(L, static_cast<double>(counterNow() - start) * 1000.0 / 1e9);
  } else if (name == "script_path") {
    // The folder's own bytes, so that a name that is not UTF-8 still opens.
    module.lua_pushstring(L, (System::nativePath(running().scriptSource->folder) + "/").c_str());
  } else if (name == "saving") {
    const Plugin::OutputService* output = Plugin::OutputService::Get();
    module.lua_pushboolean(L, output != nullptr && output->isSaving() ? 1 : 0);
  } else if (name == "image_max") {
    module.lua_pushinteger(L, kImageMax);
    module.lua_pushinteger(L, kImageMax);
    return 2;
  } else {
    raiseError("invalid get info name");
  }
  return 1;
}

int getvalue(Lua::State* L) {
  ScriptPluginInstance& run = running();
  Render::RenderObject context = run.getRenderVideoTarget();
  const int count = lua().lua_gettop(L);
  std::string target = checkString(L, 1);
  if (target == "scenechange") {
    lua().lua_pushnumber(L, run.sceneChangeProgress);
    return 1;
  }
  const Effect::EffectItemNumber* item = lua().lua_isnumber(L, 1) != 0 ? run.findTrackItem(target) : nullptr;
  if (item == nullptr) {
    if (target.rfind("layer", 0) == 0) {
      std::int32_t layer = 0;
      std::string key;
      try {
        layer = parseLayerTarget(target, key);
      } catch (const std::logic_error&) {
        System::Log::script(run.scriptSource->shownName(), "invalid layer parameter");
        return 0;
      }
      if (layer < 1 || !scriptRenderAccess().selectLayerObject(context, layer - 1)) return 0;
      target = key;
    }
    if (!beginsWithInput(context.currentObject.get()) && context.scopeObjects != nullptr &&
        !context.scopeObjects->empty() && context.scopeObjects->front() != nullptr) {
      makeCurrent(context, context.scopeObjects->front());
    }
  }
  moveToTime(L, context, count);
  double value = 0;
  if (item != nullptr) {
    value = static_cast<float>(item->getValue(context));
  } else if (target == "time") {
    value = (context.framePosition - timingOf(context).start) * secondsPerFrame(context);
  } else if (!placementValue(context, target, value)) {
    raiseError("invalid get value target");
  }
  lua().lua_pushnumber(L, value);
  return 1;
}

int getpoint(Lua::State* L) {
  ScriptPluginInstance& run = running();
  run.getMovement();
  const Effect::EffectItemNumber& item = run.getEffectItem();
  const Render::RenderObject& context = run.getFrameContext();
  const Effect::ObjectTiming& object = timingOf(context);
  const double perFrame = secondsPerFrame(context);
  const int count = lua().lua_gettop(L);
  const LuaModule& module = lua();
  if (module.lua_isnumber(L, 1) != 0) return pushPointValues(L, item, count);
  const std::string name = checkString(L, 1);
  const auto valueCount = static_cast<std::int64_t>(item.values.size());
  if (name == "index") {
    module.lua_pushnumber(L, item.getPointPosition(context, context.framePosition));
  } else if (name == "num") {
    module.lua_pushinteger(L, static_cast<Lua::Integer>(valueCount));
  } else if (name == "param") {
    if (item.getMovementParamCount() == 0) raiseError("no set param");
    module.lua_pushnumber(L, item.getMovementParam(0));
  } else if (name == "accelerate" || name == "decelerate") {
    const auto flag = name == "accelerate" ? Effect::EffectItemNumber::kStartFlag : Effect::EffectItemNumber::kEndFlag;
    module.lua_pushboolean(L, (item.flags & flag) != 0 ? 1 : 0);
  } else if (name == "time") {
    const double frame = count >= 2 ? pointFrame(object, checkInteger(L, 2), valueCount) : context.framePosition;
    module.lua_pushnumber(L, (frame - object.start) * perFrame);
  } else if (name == "timecontrol") {
    const std::string option = checkString(L, 2);
    const double p = item.applyTimeCurve(run.getTargetSection().progress);
    const double span = object.end - object.start;
    if (option == "index") {
      module.lua_pushnumber(L, item.getPointPosition(context, object.start + span * p));
    } else if (option == "time") {
      module.lua_pushnumber(L, p * span * perFrame);
    } else {
      raiseError("invalid get point timecontrol option");
    }
  } else if (name == "framerate") {
    module.lua_pushnumber(L, 1.0 / perFrame);
  } else if (name == "link") {
    return pushLink(L, item);
  } else {
    raiseError("invalid get point target");
  }
  return 1;
}

int interpolation(Lua::State* L) {
  const int count = lua().lua_gettop(L);
  const double t = checkNumber(L, 1);
  const int dimensions = count >= 13 ? 3 : count >= 9 ? 2 : 1;
  System::Point3 points[4] = {};
  for (int p = 0; p < 4; ++p) {
    double* axes[3] = {&points[p].x, &points[p].y, &points[p].z};
    for (int a = 0; a < dimensions; ++a) *axes[a] = checkNumber(L, 2 + p * dimensions + a);
  }
  System::Point3 out{};
  System::interpolatePoint(t, points[0], points[1], points[2], points[3], out);
  const double results[3] = {out.x, out.y, out.z};
  for (int a = 0; a < dimensions; ++a) lua().lua_pushnumber(L, results[a]);
  return dimensions;
}

}  // namespace Plugin::ObjFunctions

// obj.setanchor: draggable points for the values a script keeps in its
// track bars or table variables, and lines between them, on the preview.
#include <algorithm>
#include <cstring>

#include "edit/object.h"
#include "effect/anchor_list.h"
#include "effect/neighbours.h"
#include "effect/script_effect.h"
#include "script/obj_functions.h"
#include "script/script_call.h"
#include "script/script_memory.h"
#include "system/color.h"
#include "system/setting_service.h"

namespace Plugin::ObjFunctions {

namespace {

enum class Pattern { None, Line, Loop, Star, Arm };

struct AnchorOptions {
  std::int32_t coordinates = 2;
  std::int32_t groups = 1;
  Pattern pattern = Pattern::None;
  System::RGBA color{1, 1, 1, 1};
};

AnchorOptions readOptions(Lua::State* L, int count) {
  AnchorOptions options;
  for (int i = 3; i <= count; ++i) {
    const char* word = checkString(L, i);
    if (std::strcmp(word, "xyz") == 0) {
      options.coordinates = 3;
    } else if (std::strcmp(word, "inout") == 0) {
      options.groups = 2;
    } else if (std::strcmp(word, "color") == 0) {
      if (i == count) continue;
      const std::int32_t packed = checkInt32(L, ++i);
      options.color = {static_cast<float>((packed >> 16) & 0xff) / 255.0f,
                       static_cast<float>((packed >> 8) & 0xff) / 255.0f, static_cast<float>(packed & 0xff) / 255.0f,
                       1.0f};
    } else if (std::strcmp(word, "line") == 0) {
      options.pattern = Pattern::Line;
    } else if (std::strcmp(word, "loop") == 0) {
      options.pattern = Pattern::Loop;
    } else if (std::strcmp(word, "star") == 0) {
      options.pattern = Pattern::Star;
    } else if (std::strcmp(word, "arm") == 0) {
      options.pattern = Pattern::Arm;
    }
  }
  return options;
}

// A style colour of the "Color" section; white when it is missing or bad.
System::RGBA styleColor(const char* key) {
  if (const Setting::SettingService* settings = Setting::SettingService::Get()) {
    try {
      return System::parseColor(settings->colorSection.getValue(key).text);
    } catch (const std::exception&) {
    }
  }
  return {1, 1, 1, 1};
}

// Writes the extended values back into the script's table of that name.
void storeIntoGlobalTable(Lua::State* L, const char* name, const std::vector<float>& values) {
  const LuaModule& module = lua();
  module.lua_getfield(L, Lua::kGlobalsIndex, name);
  if (module.lua_type(L, -1) == Lua::kTypeTable) {
    for (std::size_t k = 0; k < values.size(); ++k) {
      module.lua_pushnumber(L, static_cast<double>(k + 1));
      module.lua_pushnumber(L, values[k]);
      module.lua_settable(L, -3);
    }
  }
  module.pop(L, 1);
}

void addLines(Anchor::AnchorList& anchors, const std::shared_ptr<Effect::EffectBase>& entry,
              const std::vector<Anchor::Vector4>& points, const AnchorOptions& options, const Effect::Matrix4& m) {
  if (options.pattern == Pattern::None) return;
  const auto count = static_cast<std::int32_t>(points.size());
  const std::int32_t perGroup = count / options.groups;
  const Anchor::Vector4 origin = Anchor::transform({0, 0, 0, 1}, m);
  for (std::int32_t group = 0; group < options.groups; ++group) {
    System::RGBA color = options.color;
    if (options.groups == 2) color = styleColor(group == 0 ? "AnchorIn" : "AnchorOut");
    const std::int32_t first = group * perGroup;
    for (std::int32_t i = 0; i < perGroup; ++i) {
      const std::int32_t k = first + i;
      const Anchor::Vector4 from = Anchor::transform(points[static_cast<std::size_t>(k)], m);
      const bool last = i == perGroup - 1;
      std::optional<Anchor::Vector4> to;
      if (options.pattern == Pattern::Star || (options.pattern == Pattern::Arm && last)) {
        to = origin;
      } else if (!last) {
        to = Anchor::transform(points[static_cast<std::size_t>(k + 1)], m);
      } else if (options.pattern == Pattern::Loop) {
        to = Anchor::transform(points[static_cast<std::size_t>(first)], m);
      }
      if (!to) continue;
      const Anchor::Vector4 line[2] = {from, *to};
      anchors.addPolylineAnchor(entry, line, 2, color);
    }
  }
}

}  // namespace

int setanchor(Lua::State* L) {
  ScriptPluginInstance& run = running();
  Render::RenderObject& context = run.getRenderVideoTarget();
  Effect::ScriptEffect& effect = run.getEffect();
  std::shared_ptr<Effect::EffectBase> entry;
  if (context.currentObject != nullptr) {
    for (const auto& candidate : context.currentObject->effects) {
      if (candidate.get() == &effect) entry = candidate;
    }
  }
  if (entry == nullptr) return 0;
  const LuaModule& module = lua();
  const int count = module.lua_gettop(L);
  const bool fromTable = module.lua_type(L, 1) == Lua::kTypeTable;
  const std::string name = fromTable ? std::string() : checkString(L, 1);
  std::int32_t points = checkInt32(L, 2);
  const AnchorOptions options = readOptions(L, count);
  const std::int32_t d = options.coordinates;
  if (!fromTable && name == "track") {
    points = 0;
    for (std::int32_t j = 0; j < d; ++j) {
      if (const Effect::EffectItemNumber* track = effect.getTrackItem(j))
        points = std::max(points, static_cast<std::int32_t>(track->values.size()));
    }
  }
  Effect::AnchorServices* port = Effect::neighbours().anchors;
  if (context.anchors == nullptr || port == nullptr || effect.lock != 0 || port->isLayerLocked(context) ||
      !port->isFocusObject(context) || points < 0) {
    module.lua_pushinteger(L, points);
    return 1;
  }
  // A point's values and position while they are read, and its anchor and
  // lines as long as the frame's anchors live.
  const auto anchorBytes = std::uint64_t{3} * sizeof(Anchor::AnchorItem) * static_cast<std::uint64_t>(points);
  chargeMemory(L, anchorBytes + (d * sizeof(float) + sizeof(Anchor::Vector4)) * static_cast<std::uint64_t>(points));
  holdMemory(L, anchorBytes);
  const auto wanted = static_cast<std::size_t>(d) * static_cast<std::size_t>(points);
  std::vector<float> values;
  if (fromTable) {
    values = LuaInstance::readNumberArray(L, 1);
  } else if (name == "track") {
    values = effect.getTrackAnchorValues(context, d, points);
  } else {
    values = effect.getTableValues(name);
  }
  if (values.size() < wanted) {
    values.resize(wanted, 0.0f);
    if (!fromTable) storeIntoGlobalTable(L, name.c_str(), values);
  }
  std::vector<Anchor::Vector4> positions;
  for (std::int32_t k = 0; k < points; ++k) {
    const std::size_t at = static_cast<std::size_t>(k) * static_cast<std::size_t>(d);
    positions.push_back({values[at], values[at + 1], d == 3 ? values[at + 2] : 0.0f, 1.0f});
  }
  const Effect::OutputView view = port->getOutputView(context);
  const Effect::AnchorServices::Matrices matrices = port->getMatrices(context, view);
  const Effect::Matrix4 m = matrices.world * matrices.view;
  if (!fromTable) {
    for (std::int32_t k = 0; k < points; ++k) {
      std::uint32_t flags = d == 3 ? Effect::ScriptEffect::kAnchorThreeCoordinates
                                   : Effect::ScriptEffect::kAnchorTwoCoordinates;
      if (options.groups == 2) flags |= 2 * k < points ? Effect::ScriptEffect::kAnchorIn : Effect::ScriptEffect::kAnchorOut;
      const Anchor::Vector4& point = positions[static_cast<std::size_t>(k)];
      Anchor::AnchorItem& item = context.anchors->addCircleAnchorMedium(context.currentObject, entry, k, point, m, flags);
      item.matrix = m;
      item.position = item.startPosition = point;
      item.name = name;
      item.index = static_cast<std::int32_t>(wanted);
    }
  }
  addLines(*context.anchors, entry, positions, options, m);
  module.lua_pushinteger(L, points);
  return 1;
}

}  // namespace Plugin::ObjFunctions

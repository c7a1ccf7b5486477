#include "script/script_instance.h"
#include "effect/builtin_names.h"
#include "edit/edit_service.h"

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effect/script_effect.h"
#include "media/gpu_image.h"
#include "script/neighbours.h"
#include "script/run_bounds.h"
#include "script/script_plugin.h"
#include "script/time_limit_notice.h"
#include "system/exception.h"
#include "system/file_name.h"
#include "system/log.h"
#include "system/text.h"

namespace Plugin {

thread_local constinit ScriptPluginInstance* currentInstance = nullptr;
thread_local constinit LuaModule* currentModule = nullptr;

namespace {

std::int64_t counterNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

[[noreturn]] void missing(const char* place, const char* message) { throw System::makeException(place, message); }


}  // namespace

bool projectCodeTrusted(std::string_view code) {
  const Edit::EditService* edit = Edit::EditService::Get();
  return edit == nullptr || edit->project.trustedCode.contains(code);
}

bool projectCodeTrusted(const Effect::ScriptEffect& effect) {
  const Edit::EditService* edit = Edit::EditService::Get();
  return edit == nullptr || edit->project.trustedCode.covers(effect);
}

ScriptTextSetting& scriptTextSetting() {
  thread_local ScriptTextSetting setting;
  return setting;
}

// The language-neutral part.

ScriptPluginInstance::~ScriptPluginInstance() = default;

void ScriptPluginInstance::executeEffect(const std::string&) {
  missing("Plugin::ScriptPluginInstance::executeEffect", "not implement.");
}

double ScriptPluginInstance::executeMovement(const std::string&) {
  missing("Plugin::ScriptPluginInstance::executeMovement", "not implement.");
}

void ScriptPluginInstance::setScriptVariables() {
  missing("Plugin::ScriptPluginInstance::setScriptVariables", "not implement.");
}

double ScriptPluginInstance::getFieldNumber(const char*) {
  missing("Plugin::ScriptPluginInstance::getFieldNumber", "not implement.");
}

void ScriptPluginInstance::setFieldNumber(const char*, double) {
  missing("Plugin::ScriptPluginInstance::setFieldNumber", "not implement.");
}

void ScriptPluginInstance::setFieldBoolean(const char*, bool) {
  missing("Plugin::ScriptPluginInstance::setFieldBoolean", "not implement.");
}

void ScriptPluginInstance::setImage(std::unique_ptr<Media::ResourceBuffer> newImage) { image = std::move(newImage); }

std::unique_ptr<Media::ResourceBuffer> ScriptPluginInstance::takeImage() { return std::move(image); }

Render::RenderObject& ScriptPluginInstance::getRenderVideoTarget() {
  if (renderObject == nullptr) missing("Plugin::ScriptPluginInstance::getRenderVideoTarget", "not effect script.");
  return *renderObject;
}

const Render::RenderObject& ScriptPluginInstance::getFrameContext() {
  if (frameContext == nullptr) missing("Plugin::ScriptPluginInstance::getFrameContext", "not effect script.");
  return *frameContext;
}

Effect::ScriptEffect& ScriptPluginInstance::getEffect() {
  if (effect == nullptr) missing("Plugin::ScriptPluginInstance::getEffect", "not effect script.");
  return *effect;
}

const Effect::ScriptMovement& ScriptPluginInstance::getMovement() {
  if (movement == nullptr) missing("Plugin::ScriptPluginInstance::getMovement", "not movement script.");
  return *movement;
}

const Effect::EffectItemNumber& ScriptPluginInstance::getEffectItem() {
  if (numberItem == nullptr) missing("Plugin::ScriptPluginInstance::getEffectItem", "not movement script.");
  return *numberItem;
}

const Render::SectionTime& ScriptPluginInstance::getTargetSection() {
  if (targetSection == nullptr) missing("Plugin::ScriptPluginInstance::getTargetSection", "not movement script.");
  return *targetSection;
}

std::wstring ScriptPluginInstance::resolveScriptPath(const std::string& path) const {
  std::wstring wide = System::toWide(path);
  if (System::FileName::isAbsolutePath(wide)) return wide;
  return System::FileName::joinPath(scriptSource->folder, wide);
}

void ScriptPluginInstance::drawToBuffer(Media::ResourceBuffer& source, Media::ResourceBuffer& target,
                                        const Effect::OutputView& placement, Media::VertexList* vertices) {
  ScriptRenderAccess& access = scriptRenderAccess();
  if (frameContext != nullptr && access.drawSceneChangeToBuffer(*frameContext, source, target, placement, vertices))
    return;
  access.drawOutputToBuffer(getRenderVideoTarget(), source, target, placement, vertices);
}

Effect::EffectItemNumber* ScriptPluginInstance::findTrackItem(const std::string& name) {
  const bool digit = !name.empty() && name.front() >= '0' && name.front() <= '9';
  const std::string key = digit ? "track" + name : "@local " + name;
  Effect::EffectItem* item = getEffect().findVariable(key);
  if (item == nullptr || item->type != Effect::kItemNumber) return nullptr;
  return &item->to<Effect::EffectItemNumber>();
}

void ScriptPluginInstance::pushObj() {
  Render::RenderObject& context = getRenderVideoTarget();
  const Effect::SceneTiming scene = context.scene != nullptr ? *context.scene : Effect::SceneTiming();
  const Effect::ObjectTiming object = context.object != nullptr ? *context.object : Effect::ObjectTiming();
  const double scale = scene.scale;
  const double rate = scene.rate;
  const std::int32_t start = object.start;
  const std::int32_t shift = context.frameShift;
  const std::int32_t totalFrame = object.end - start - shift + 1;
  std::int32_t width = 0;
  std::int32_t height = 0;
  scriptRenderAccess().getSceneSize(context, width, height);

  setFieldNumber("w", image != nullptr ? image->width : 0);
  setFieldNumber("h", image != nullptr ? image->height : 0);
  setFieldNumber("index", context.index);
  setFieldNumber("num", context.num);
  setFieldNumber("frame", context.frame - start - shift);
  setFieldNumber("time", (context.framePosition - start - shift) * scale / rate);
  setFieldNumber("totalframe", totalFrame);
  setFieldNumber("totaltime", totalFrame * scale / rate);
  setFieldNumber("framerate", rate / scale);
  setFieldNumber("screen_w", width);
  setFieldNumber("screen_h", height);
  setFieldNumber("layer", context.layer + 1);

  if (getEffect().media != Effect::kVideo) return;
  const Effect::OutputView view = scriptRenderAccess().getOutputView(context);
  setFieldNumber("x", view.x - context.ox);
  setFieldNumber("y", view.y - context.oy);
  setFieldNumber("z", view.z - context.oz);
  setFieldNumber("ox", context.ox);
  setFieldNumber("oy", context.oy);
  setFieldNumber("oz", context.oz);
  setFieldNumber("rx", context.rx);
  setFieldNumber("ry", context.ry);
  setFieldNumber("rz", context.rz);
  setFieldNumber("cx", context.cx);
  setFieldNumber("cy", context.cy);
  setFieldNumber("cz", context.cz);
  setFieldNumber("zoom", std::max({context.zoomX, context.zoomY, context.zoomZ}));
  setFieldNumber("aspect", aspectOf(context.zoomX, context.zoomY));
  setFieldNumber("alpha", context.alpha);
}

double ScriptPluginInstance::aspectOf(float sx, float sy) {
  if (sx <= 0 && sy <= 0) return 0;
  if (sy > sx) return 1 - sx / sy;
  return sy / sx - 1;
}

void ScriptPluginInstance::pullObj() {
  Render::RenderObject& context = getRenderVideoTarget();
  if (getEffect().media != Effect::kVideo) return;
  const struct {
    const char* name;
    float Render::RenderObject::*field;
  } fields[] = {
      {"ox", &Render::RenderObject::ox}, {"oy", &Render::RenderObject::oy}, {"oz", &Render::RenderObject::oz},
      {"rx", &Render::RenderObject::rx}, {"ry", &Render::RenderObject::ry}, {"rz", &Render::RenderObject::rz},
      {"cx", &Render::RenderObject::cx}, {"cy", &Render::RenderObject::cy}, {"cz", &Render::RenderObject::cz},
  };
  for (const auto& field : fields) context.*field.field = static_cast<float>(getFieldNumber(field.name));

  const auto zoom = static_cast<float>(getFieldNumber("zoom"));
  const float largest = std::max({context.zoomX, context.zoomY, context.zoomZ});
  if (largest <= 0) {
    context.zoomX = zoom;
    context.zoomY = zoom;
  } else {
    const float factor = zoom / largest;
    context.zoomX *= factor;
    context.zoomY *= factor;
    context.zoomZ *= factor;
  }
  const auto aspect = static_cast<float>(getFieldNumber("aspect"));
  const float m = std::max(context.zoomX, context.zoomY);
  if (aspect < 0) {
    context.zoomX = m;
    context.zoomY = m * (1 + aspect);
  } else {
    context.zoomX = m * (1 - aspect);
    context.zoomY = m;
  }
  context.alpha = static_cast<float>(getFieldNumber("alpha"));
}

// The Lua instance.

LuaInstance::LuaInstance(LuaBase& plugin, Effect::ScriptEffect& runEffect, Render::RenderObject* context)
    : plugin_(plugin) {
  frameContext = context;
  renderObject = context;
  effect = &runEffect;
  scriptSource = runEffect.getScriptSource();
  if (scriptSource == nullptr) missing("Plugin::LuaInstance::LuaInstance", "script not set.");
  hold_ = PluginHold(plugin_);
  // The script-control filter's scripts run in a private state without the
  // module and system libraries, and so does code that came with the
  // project and was not trusted by its user.
  const bool scriptControl =
      runEffect.name != nullptr && std::wcscmp(runEffect.name, Effect::BuiltinName::kScriptEdit) == 0;
  if (scriptControl || (runEffect.runsProjectCode() && !projectCodeTrusted(runEffect))) {
    privateState_ = true;
    state_ = plugin_.createLuaStateRestricted();
  } else {
    takeState();
  }
  enter();
}

LuaInstance::LuaInstance(LuaBase& plugin, const Effect::ScriptMovement& runMovement,
                         const Effect::EffectItemNumber& item, const Render::SectionTime& position,
                         const Render::RenderObject& context)
    : plugin_(plugin) {
  frameContext = &context;
  movement = &runMovement;
  numberItem = &item;
  targetSection = &position;
  scriptSource = &runMovement.script;
  hold_ = PluginHold(plugin_);
  takeState();
  enter();
}

void LuaInstance::takeState() {
  if (hold_.ownsLock()) {
    state_ = plugin_.createLuaState();
  } else {
    state_ = plugin_.createLuaStateDetached();
    detached_ = true;
  }
}

void LuaInstance::enter() {
  savedModule_ = currentModule;
  savedInstance_ = currentInstance;
  currentInstance = this;
  currentModule = &plugin_.module;
}

LuaInstance::~LuaInstance() {
  if (privateState_) {
    plugin_.releaseRestrictedState(state_, broken_);
  } else if (detached_) {
    plugin_.releaseDetachedState(state_, broken_);
  } else {
    plugin_.releaseLuaState(broken_);
  }
  currentModule = savedModule_;
  currentInstance = savedInstance_;
  hold_.release();
}

void LuaInstance::executeEffect(const std::string& source) {
  LuaModule& lua = plugin_.module;
  lua.lua_settop(state_, 0);
  scriptTextSetting().reset();
  setPackagePath();
  setScriptVariables();
  // Outside a render (the text object's length) the script has no object
  // fields to read or write.
  if (renderObject != nullptr) pushObj();
  const std::string& chunk = variablesChunk();
  const std::string loaded = chunk.empty() ? source : chunk + source;
  if (loadSource(loaded) != 0) throwScriptError(loaded);
  startCounter = counterNow();
  if (protectedCall(0, "Plugin::LuaInstance::executeEffect") != 0) throwScriptError(loaded);
  if (renderObject != nullptr) pullObj();
  if (drawState != 0 && image != nullptr) {
    Render::RenderObject& context = getRenderVideoTarget();
    scriptRenderAccess().drawOutputAnchors(context, static_cast<std::int32_t>(image->width),
                                           static_cast<std::int32_t>(image->height));
    image.reset();
  }
}

double LuaInstance::executeMovement(const std::string& source) {
  LuaModule& lua = plugin_.module;
  lua.lua_settop(state_, 0);
  setPackagePath();
  if (loadSource(source) != 0) throwScriptError(source);
  startCounter = counterNow();
  if (protectedCall(1, "Plugin::LuaInstance::executeMovement") != 0) throwScriptError(source);
  return lua.lua_tonumber(state_, 1);
}

void LuaInstance::setPackagePath() {
  if (privateState_) return;
  LuaModule& lua = plugin_.module;
  std::string path = System::toUtf8(scriptSource->folder) + "/?.lua";
  const auto setPath = [&](const char* field, const std::string& value) {
    lua.lua_getfield(state_, Lua::kGlobalsIndex, "package");
    if (lua.lua_type(state_, -1) == Lua::kTypeTable) {
      lua.lua_pushstring(state_, value.c_str());
      lua.lua_setfield(state_, -2, field);
    }
    lua.pop(state_, 1);
  };
  setPath("path", path);
  path.resize(path.size() - 4);
  setPath("cpath", path + ".so");
}

int LuaInstance::loadSource(const std::string& text) {
  LuaModule& lua = plugin_.module;
  // Project code comes as source text only: a precompiled chunk can break
  // the library's own checks.
  if (privateState_ && !text.empty() && text.front() == '\x1b') {
    lua.lua_pushstring(state_, "binary chunks are not accepted");
    return 1;
  }
  return lua.luaL_loadstring(state_, text.c_str());
}

int LuaInstance::protectedCall(int results, const char* place) {
  LuaModule& lua = plugin_.module;
  Lua::State* state = state_;
  RunBound bound(lua, state);
  int status = 0;
  try {
    status = System::guardedCall("lua.pcall", place, [&lua, state, results] {
      return lua.lua_pcall(state, 0, results, 0);
    });
  } catch (...) {
    broken_ = true;
    bound.abandon();
    throw;
  }
  timedOut_ = status != 0 && bound.expired();
  return status;
}

void LuaInstance::throwScriptError(const std::string& loaded) {
  LuaModule& lua = plugin_.module;
  const char* value = lua.lua_tolstring(state_, -1, nullptr);
  // An error value that is not a string has no text of its own.
  std::string message = value != nullptr ? value : "(error object is not a string)";
  // A run stopped by a bound says so, whatever the script made of the error
  // on its way out.
  if (timedOut_ && message.find(kTimeLimitMessage) == std::string::npos) message = kTimeLimitMessage;
  if (privateState_ && MemoryLimit::reached(lua, state_) && message.find(kMemoryLimitMessage) == std::string::npos) {
    message = kMemoryLimitMessage;
  }
  reportScriptError(message, loaded);
  if (message.find(kTimeLimitMessage) != std::string::npos) reportTimeLimit(*this);
  lua.pop(state_, 1);
  throw std::runtime_error(message);
}

void LuaInstance::reportScriptError(const std::string& message, const std::string& loaded) const {
  const auto logWhole = [&] {
    System::Log::scriptW(scriptSource->name, L"%s", System::toWide(message).c_str());
  };
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  const auto isControl = [](char c) { return static_cast<unsigned char>(c) < 32; };
  std::size_t pos = 0;
  int depth = 0;
  for (; pos < message.size(); ++pos) {
    if (message[pos] == '[') {
      ++depth;
    } else if (message[pos] == ']') {
      if (depth-- == 1) {
        ++pos;
        break;
      }
    }
  }
  if (pos >= message.size() || message[pos] != ':') return logWhole();
  ++pos;
  while (pos < message.size() && isBlank(message[pos])) ++pos;
  const std::size_t numberStart = pos;
  while (pos < message.size() && message[pos] != ':' && !isControl(message[pos])) ++pos;
  std::size_t numberEnd = pos;
  while (numberEnd > numberStart && isBlank(message[numberEnd - 1])) --numberEnd;
  if (pos < message.size() && message[pos] == ':') ++pos;
  while (pos < message.size() && static_cast<unsigned char>(message[pos]) > ' ') ++pos;
  if (pos < message.size() && message[pos] == ' ') ++pos;
  const std::string text = message.substr(pos);
  int line = 0;
  if (text.empty() || !System::parseInt(message.substr(numberStart, numberEnd - numberStart), line)) {
    return logWhole();
  }
  std::size_t at = 0;
  const auto nextLine = [&loaded, &at]() {
    const auto [end, next] = Effect::scriptLineBounds(loaded, at);
    std::string content = loaded.substr(at, end - at);
    at = next;
    return content;
  };
  for (int skip = line - 2; skip > 0 && at < loaded.size(); --skip) nextLine();
  std::wstring report = System::toWide(text);
  for (int shown = 0; shown < 3 && at < loaded.size(); ++shown) report += L"\r\n> " + System::toWide(nextLine());
  System::Log::scriptW(scriptSource->name, L"%s", report.c_str());
}

// The obj table and the script variables.

LuaInstance::VariableAccessSection::VariableAccessSection(LuaInstance& instance) : instance_(instance) {
  LuaModule& lua = instance_.plugin_.module;
  lua.lua_getfield(instance_.state_, Lua::kGlobalsIndex, "obj");
  if (lua.lua_type(instance_.state_, -1) != Lua::kTypeTable) {
    lua.pop(instance_.state_, 1);
    missing("Plugin::LuaInstance::VariableAccessSection::VariableAccessSection", "obj table not defined");
  }
}

LuaInstance::VariableAccessSection::~VariableAccessSection() { instance_.plugin_.module.pop(instance_.state_, 1); }

void LuaInstance::pushObj() {
  VariableAccessSection section(*this);
  ScriptPluginInstance::pushObj();
}

void LuaInstance::pullObj() {
  VariableAccessSection section(*this);
  ScriptPluginInstance::pullObj();
}

double LuaInstance::getFieldNumber(const char* name) {
  LuaModule& lua = plugin_.module;
  lua.lua_getfield(state_, -1, name);
  const double value = lua.lua_tonumber(state_, -1);
  lua.pop(state_, 1);
  return value;
}

void LuaInstance::setFieldNumber(const char* name, double value) {
  LuaModule& lua = plugin_.module;
  lua.lua_pushnumber(state_, value);
  lua.lua_setfield(state_, -2, name);
}

void LuaInstance::setFieldBoolean(const char* name, bool value) {
  LuaModule& lua = plugin_.module;
  lua.lua_pushboolean(state_, value ? 1 : 0);
  lua.lua_setfield(state_, -2, name);
}

std::string& LuaInstance::variablesChunk() {
  thread_local std::string chunk;
  return chunk;
}

void LuaInstance::appendVariableNumber(const std::string& name, double value) {
  variablesChunk() += name + "=" + System::format("%f", value) + ";";
}

namespace {

void appendVariableText(const std::string& name, const std::string& value) {
  LuaInstance::variablesChunk() += name + "=" + (value.empty() ? std::string("nil") : value) + ";";
}

// A Lua string literal of a path: quotes and backslashes are escaped and
// line breaks written as \n.
std::string quotedPath(const std::wstring& text) {
  const std::string utf8 = System::toUtf8(text);
  std::string out = "\"";
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
      out += "\\n";
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out + "\"";
}

// A Lua string literal of a text value. Its escape sequences stay what they
// are, but a quote that would end the literal is escaped, and so is a
// backslash that would escape the closing quote: no value can end the
// literal early and run as code.
std::string quotedText(const std::wstring& text) {
  const std::string utf8 = System::toUtf8(text);
  std::string out = "\"";
  int backslashes = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '\\') {
      ++backslashes;
      out += c;
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
      out += "\\n";
    } else {
      if (c == '"' && backslashes % 2 == 0) out += '\\';
      out += c;
    }
    backslashes = 0;
  }
  if (backslashes % 2 != 0) out += '\\';
  return out + "\"";
}

std::uint32_t rgbOf(const Effect::EffectItemColor& color) {
  return (static_cast<std::uint32_t>(color.red) << 16) | (color.green << 8) | color.blue;
}

}  // namespace

void LuaInstance::setScriptVariables() {
  variablesChunk().clear();
  VariableAccessSection section(*this);
  Effect::ScriptEffect& script = getEffect();
  for (const Effect::ScriptEffect::Param& variable : script.getVariables()) {
    const std::string& key = variable.key;
    const bool chunkVariable = !key.empty() && key.front() == '@';
    const std::string name = chunkVariable ? key.substr(1) : key;
    Effect::EffectItem& item = *variable.item;
    switch (item.type) {
      case Effect::kItemNumber: {
        const double value = item.to<Effect::EffectItemNumber>().getValue(getFrameContext());
        if (chunkVariable) {
          appendVariableNumber(name, value);
        } else {
          setFieldNumber(key.c_str(), value);
        }
        break;
      }
      case Effect::kItemCheck: {
        const bool value = item.to<Effect::EffectItemCheck>().value;
        if (chunkVariable) {
          appendVariableText(name, value ? "1" : "0");
        } else {
          setFieldBoolean(key.c_str(), value);
        }
        break;
      }
      case Effect::kItemText:
        appendVariableText(name, quotedText(item.to<Effect::EffectItemText>().value));
        break;
      case Effect::kItemString:
        appendVariableText(name, quotedText(item.to<Effect::EffectItemString>().value));
        break;
      case Effect::kItemScriptParam: {
        const std::string value = System::toUtf8(item.to<Effect::EffectItemString>().value);
        appendVariableText(name, value.empty() ? value : carriedValue(key, value));
        break;
      }
      case Effect::kItemScriptParam2:
        appendVariableText(name, carriedValue(key, "{" + System::toUtf8(item.to<Effect::EffectItemString>().value) + "}"));
        break;
      case Effect::kItemFile:
        if (chunkVariable) appendVariableText(name, quotedPath(item.to<Effect::EffectItemFile>().path));
        break;
      case Effect::kItemColor:
        if (chunkVariable) appendVariableNumber(name, rgbOf(item.to<Effect::EffectItemColor>()));
        break;
      case Effect::kItemColorOptional:
        if (chunkVariable) {
          const auto& color = item.to<Effect::EffectItemColor>();
          if (color.unset) {
            appendVariableText(name, "nil");
          } else {
            appendVariableNumber(name, rgbOf(color));
          }
        }
        break;
      case Effect::kItemSelect:
        if (chunkVariable) appendVariableNumber(name, item.to<Effect::EffectItemSelect>().value);
        break;
      case Effect::kItemFontSelect:
        if (chunkVariable) {
          const auto& font = item.to<Effect::EffectItemFontSelect>();
          const wchar_t* family = font.list->hasValue(font.value) ? font.list->getName(font.value) : L"";
          appendVariableText(name, quotedText(family));
        }
        break;
      case Effect::kItemScriptFigure:
        if (chunkVariable) {
          const auto& figure = item.to<Effect::EffectItemFigureSelect>();
          std::wstring text = figure.path;
          if (figure.choice >= 0) text = figure.list->hasValue(figure.choice) ? figure.list->getName(figure.choice) : L"";
          appendVariableText(name, quotedPath(text));
        }
        break;
      default:
        missing("Plugin::LuaInstance::setScriptVariables", "not implement.");
    }
  }
}

std::vector<float> LuaInstance::readNumberArray(Lua::State* state, int index) {
  std::vector<float> values;
  const LuaModule& lua = *currentModule;
  if (lua.lua_type(state, index) != Lua::kTypeTable) return values;
  // The index moves by one while the key is pushed.
  const int table = index < 0 && index > Lua::kGlobalsIndex ? index - 1 : index;
  lua.lua_pushnil(state);
  while (lua.lua_next(state, table) != 0) {
    values.push_back(static_cast<float>(lua.lua_tonumber(state, -1)));
    lua.pop(state, 1);
  }
  return values;
}

}  // namespace Plugin

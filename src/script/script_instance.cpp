#include "script/script_instance.h"
#include "effect/builtin_names.h"
#include "edit/edit_service.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "effect/effect_items.h"
#include "effect/failing_object.h"
#include "effect/number_item.h"
#include "effect/script_effect.h"
#include "media/gpu_image.h"
#include "script/bounded_load.h"
#include "script/neighbours.h"
#include "script/run_bounds.h"
#include "script/script_failure_notice.h"
#include "script/script_plugin.h"
#include "system/exception.h"
#include "system/file.h"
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

void ScriptPluginInstance::setFieldNumbers(std::span<const Field> fields) {
  for (const Field& field : fields) setFieldNumber(field.name, field.value);
}

void ScriptPluginInstance::getFieldNumbers(std::span<Field> fields) {
  for (Field& field : fields) field.value = getFieldNumber(field.name);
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
  // A path's bytes, as the script got them from script_path or a file item.
  std::wstring wide = System::fromNativePath(path);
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

  const Field common[] = {
      {"w", image != nullptr ? static_cast<double>(image->width) : 0},
      {"h", image != nullptr ? static_cast<double>(image->height) : 0},
      {"index", static_cast<double>(context.index)},
      {"num", static_cast<double>(context.num)},
      {"frame", static_cast<double>(context.frame - start - shift)},
      {"time", (context.framePosition - start - shift) * scale / rate},
      {"totalframe", static_cast<double>(totalFrame)},
      {"totaltime", totalFrame * scale / rate},
      {"framerate", rate / scale},
      {"screen_w", static_cast<double>(width)},
      {"screen_h", static_cast<double>(height)},
      {"layer", static_cast<double>(context.layer + 1)},
  };
  setFieldNumbers(common);

  if (getEffect().media != Effect::kVideo) return;
  const Effect::OutputView view = scriptRenderAccess().getOutputView(context);
  const Field placement[] = {
      {"x", view.x - context.ox},
      {"y", view.y - context.oy},
      {"z", view.z - context.oz},
      {"ox", context.ox},
      {"oy", context.oy},
      {"oz", context.oz},
      {"rx", context.rx},
      {"ry", context.ry},
      {"rz", context.rz},
      {"cx", context.cx},
      {"cy", context.cy},
      {"cz", context.cz},
      {"zoom", std::max({context.zoomX, context.zoomY, context.zoomZ})},
      {"aspect", aspectOf(context.zoomX, context.zoomY)},
      {"alpha", context.alpha},
  };
  setFieldNumbers(placement);
}

double ScriptPluginInstance::aspectOf(float sx, float sy) {
  if (sx <= 0 && sy <= 0) return 0;
  if (sy > sx) return 1 - sx / sy;
  return sy / sx - 1;
}

void ScriptPluginInstance::pullObj() {
  Render::RenderObject& context = getRenderVideoTarget();
  if (getEffect().media != Effect::kVideo) return;
  Field read[] = {{"ox", 0}, {"oy", 0}, {"oz", 0}, {"rx", 0},   {"ry", 0},     {"rz", 0},
                   {"cx", 0}, {"cy", 0}, {"cz", 0}, {"zoom", 0}, {"aspect", 0}, {"alpha", 0}};
  getFieldNumbers(read);
  float Render::RenderObject::* const placed[] = {
      &Render::RenderObject::ox, &Render::RenderObject::oy, &Render::RenderObject::oz,
      &Render::RenderObject::rx, &Render::RenderObject::ry, &Render::RenderObject::rz,
      &Render::RenderObject::cx, &Render::RenderObject::cy, &Render::RenderObject::cz,
  };
  for (std::size_t i = 0; i < std::size(placed); ++i) context.*placed[i] = static_cast<float>(read[i].value);

  const auto zoom = static_cast<float>(read[9].value);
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
  const auto aspect = static_cast<float>(read[10].value);
  const float m = std::max(context.zoomX, context.zoomY);
  if (aspect < 0) {
    context.zoomX = m;
    context.zoomY = m * (1 + aspect);
  } else {
    context.zoomX = m * (1 - aspect);
    context.zoomY = m;
  }
  context.alpha = static_cast<float>(read[11].value);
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

namespace {

// Points an instance at the run going on, for as long as the run lasts.
class RunScope {
 public:
  RunScope(RunBound*& bound, RunBound& own, const std::string*& loaded, const std::string& text)
      : bound_(bound), loaded_(loaded) {
    bound_ = &own;
    loaded_ = &text;
  }
  ~RunScope() {
    bound_ = nullptr;
    loaded_ = nullptr;
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  RunBound*& bound_;
  const std::string*& loaded_;
};

}  // namespace

Compiler LuaInstance::compiler() const {
  // Only the pooled states of a run that holds its plugin compile.
  return pooled() ? Compiler::On : Compiler::Off;
}

void LuaInstance::executeEffect(const std::string& source) {
  plugin_.module.lua_settop(state_, 0);
  scriptTextSetting().reset();
  // The time limit holds from the first access to obj to the last, and so
  // does the fault guard.
  RunBound bound(plugin_.module, state_, compiler());
  if (pooled()) bound.keepHooks(broken_);
  RunScope run(bound_, bound, loaded_, source);
  guarded("Plugin::LuaInstance::executeEffect", [this, &source] { runEffect(source); });
}

void LuaInstance::runEffect(const std::string& source) {
  setPackagePath();
  setScriptVariables();
  // Outside a render (the text object's length) the script has no object
  // fields to read or write.
  if (renderObject != nullptr) pushObj();
  const std::string& chunk = variablesChunk();
  const std::string loaded = chunk.empty() ? source : chunk + source;
  loaded_ = &loaded;
  loadSource(loaded);
  startCounter = counterNow();
  protectedCall(0);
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
  RunBound bound(lua, state_, compiler());
  if (pooled()) bound.keepHooks(broken_);
  RunScope run(bound_, bound, loaded_, source);
  guarded("Plugin::LuaInstance::executeMovement", [this, &source] {
    setPackagePath();
    loadSource(source);
    startCounter = counterNow();
    protectedCall(1);
  });
  return lua.lua_tonumber(state_, 1);
}

void LuaInstance::loadSource(const std::string& text) {
  // Project code comes as source text only: a precompiled chunk can break
  // the library's own checks.
  if (privateState_ && !text.empty() && text.front() == '\x1b') {
    const std::string message = kBinaryChunkMessage;
    reportScriptError(message, text);
    reportScriptFailure(*this, message);
    throw std::runtime_error(message);
  }
  if (loadString(plugin_.module, state_, text.c_str()) != 0) throwScriptError();
}

void LuaInstance::guarded(const char* place, const std::function<void()>& body) {
  std::exception_ptr failure;
  try {
    System::guardedCall("lua.pcall", place, [&body, &failure] {
      try {
        body();
      } catch (...) {
        failure = std::current_exception();
      }
    });
  } catch (...) {
    // A fault inside the library: the state is never used again.
    broken_ = true;
    if (bound_ != nullptr) bound_->abandon();
    throw;
  }
  if (failure) std::rethrow_exception(failure);
}

void LuaInstance::protectedCall(int results) {
  if (plugin_.module.lua_pcall(state_, 0, results, 0) != 0) throwScriptError();
  // A run whose bound was met where the library caught its error, with no
  // instruction after it (a tail call of pcall or load), failed all the
  // same.
  if (bound_ != nullptr && bound_->expired()) failRun(std::string());
}

void LuaInstance::throwScriptError() {
  LuaModule& lua = plugin_.module;
  // Read without converting: a conversion allocates, and a state at its
  // memory limit would raise outside any protected call.
  std::string message = "(error object is not a string)";
  if (lua.lua_type(state_, -1) == Lua::kTypeString) {
    std::size_t length = 0;
    const char* value = lua.lua_tolstring(state_, -1, &length);
    message.assign(value, length);
  } else if (lua.lua_type(state_, -1) == Lua::kTypeNumber) {
    message = System::format("%.14g", lua.lua_tonumber(state_, -1));
  }
  lua.pop(state_, 1);
  failRun(std::move(message));
}

void LuaInstance::failRun(std::string message) {
  LuaModule& lua = plugin_.module;
  const bool stopped = bound_ != nullptr && bound_->expired();
  const bool interrupted = stopped && bound_->interrupted();
  // A run stopped by a bound says so, whatever the script made of the error
  // on its way out.
  if (stopped) {
    const char* why = interrupted ? kInterruptedMessage : kTimeLimitMessage;
    if (message.find(why) == std::string::npos) message = why;
  }
  if (privateState_ && MemoryLimit::reached(lua, state_) && message.find(kMemoryLimitMessage) == std::string::npos) {
    message = kMemoryLimitMessage;
  }
  // Code that gave way to an edit did nothing wrong.
  if (!interrupted) {
    reportScriptError(message, loaded_ != nullptr ? *loaded_ : std::string());
    reportScriptFailure(*this, message);
  }
  throw std::runtime_error(message);
}

void LuaInstance::reportScriptError(const std::string& message, const std::string& loaded) const {
  const std::optional<ScriptMessage> split = splitScriptMessage(message);
  const std::wstring object = Effect::failingObject(frameContext);
  if (!split) {
    System::Log::scriptW(scriptSource->shownName(), L"%s", (object + System::toWide(message)).c_str());
    return;
  }
  std::size_t at = 0;
  const auto nextLine = [&loaded, &at]() {
    const auto [end, next] = Effect::scriptLineBounds(loaded, at);
    std::string content = loaded.substr(at, end - at);
    at = next;
    return content;
  };
  for (int skip = split->line - 2; skip > 0 && at < loaded.size(); --skip) nextLine();
  std::wstring report = object + System::toWide(split->text);
  for (int shown = 0; shown < 3 && at < loaded.size(); ++shown) report += L"\r\n> " + System::toWide(nextLine());
  System::Log::scriptW(scriptSource->shownName(), L"%s", report.c_str());
}

// The script variables.

std::string& LuaInstance::variablesChunk() {
  thread_local std::string chunk;
  return chunk;
}

void LuaInstance::appendVariableNumber(const std::string& name, double value) {
  variablesChunk() += name + "=" + System::format("%f", value) + ";";
}

namespace {

void appendVariableText(const std::string& name, const std::string& value) {
  LuaInstance::variablesChunk().append(name).append("=").append(value.empty() ? "nil" : value).append(";");
}

// A Lua string literal of a path in its stored bytes (a name that is not
// UTF-8 keeps them): quotes and backslashes are escaped and line breaks
// written as \n.
std::string quotedPath(const std::wstring& path) {
  const std::string utf8 = System::toStoredPath(path);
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
        appendVariableText(name, carriedValue(key, '{' + System::toUtf8(item.to<Effect::EffectItemString>().value) + '}'));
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

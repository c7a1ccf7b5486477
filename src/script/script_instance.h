#pragma once
// One run of one script. An instance locks its plugin, takes a Lua state,
// becomes the thread's current instance (which every script function acts
// on), prepares the state, runs the source in a protected call and, on
// failure, logs the Lua message with an excerpt of the source before
// throwing it. Everything of a run that may run the script's code (the
// chunk, and the metamethods that writing and reading the obj fields may
// call) runs protected and within the run's time limit.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "effect/neighbours.h"
#include "effect/render_context.h"
#include "script/lua_module.h"
#include "script/run_bounds.h"
#include "script/script_plugin.h"

namespace Media {
class ResourceBuffer;
class ImageBuffer;
class VertexList;
}  // namespace Media

namespace Effect {
class EffectItemNumber;
class ScriptEffect;
class ScriptMovement;
struct ScriptSource;
}  // namespace Effect

namespace Plugin {

class LuaBase;
struct TableAccess;

// The language-neutral part of a run.
class ScriptPluginInstance : public Effect::MovementScriptInstance, public Effect::EffectScriptInstance {
 public:
  ~ScriptPluginInstance() override;

  void executeEffect(const std::string& source) override;
  double executeMovement(const std::string& source) override;
  // The object's fields of the obj table, written before a run and the
  // placement read back after it.
  virtual void pushObj();
  virtual void pullObj();
  virtual void setScriptVariables();
  // Act on the table the script variables go to (obj while a variable
  // access section is open); a missing or non-numeric field reads as 0.
  virtual double getFieldNumber(const char* name);
  virtual void setFieldNumber(const char* name, double value);
  virtual void setFieldBoolean(const char* name, bool value);
  // Several fields at once, in order: what pushObj and pullObj use, so that
  // a language can make them one call.
  struct Field {
    const char* name;
    double value;
  };
  virtual void setFieldNumbers(std::span<const Field> fields);
  virtual void getFieldNumbers(std::span<Field> fields);

  void setImage(std::unique_ptr<Media::ResourceBuffer> image) override;
  std::unique_ptr<Media::ResourceBuffer> takeImage() override;
  const std::wstring& getMessageText() const override { return messageText; }
  void setSceneChangeProgress(float progress) override { sceneChangeProgress = progress; }

  // Each throws "not effect script." or "not movement script." when the run
  // has no such member.
  Render::RenderObject& getRenderVideoTarget();
  // The frame context; an effect run outside a render (the text object
  // fitting its length) has none and throws "not effect script.".
  const Render::RenderObject& getFrameContext();
  Effect::ScriptEffect& getEffect();
  const Effect::ScriptMovement& getMovement();
  const Effect::EffectItemNumber& getEffectItem();
  const Render::SectionTime& getTargetSection();

  // A path of the script: absolute paths stay, others are taken relative to
  // the script's folder.
  std::wstring resolveScriptPath(const std::string& path) const;
  // Draws into a buffer with the output that draws the object (the scene
  // change's own, else the standard drawing output of the scope's owner).
  void drawToBuffer(Media::ResourceBuffer& source, Media::ResourceBuffer& target,
                    const Effect::OutputView& placement, Media::VertexList* vertices);
  // obj.aspect of the scale factors: 0 without scale, else the share the
  // smaller side lacks, negative when y is the smaller.
  static double aspectOf(float sx, float sy);

  void clearPixelSnapshot() {
    pixelSnapshot.reset();
    pixelSnapshotSource.reset();
  }

  // The number item of a track name: "track" and the name when it begins
  // with a digit, else the local variable of that name; null when there is
  // none or it is not a number.
  Effect::EffectItemNumber* findTrackItem(const std::string& name);

  // The frame the script sees: the render object of an effect run, the
  // caller's context of a movement run.
  const Render::RenderObject* frameContext = nullptr;
  std::unique_ptr<Media::ResourceBuffer> image;
  std::shared_ptr<Media::ResourceBuffer> drawTarget;  // empty: the frame
  // The pixels getpixel reads: a straight-alpha BGRA copy of a buffer, and
  // the texture it was read from (a buffer with another texture, or of
  // another size, needs a new one).
  std::shared_ptr<Media::ImageBuffer> pixelSnapshot;
  std::weak_ptr<const void> pixelSnapshotSource;
  std::wstring messageText;
  float sceneChangeProgress = 0;
  std::uint8_t drawState = 0;
  std::int32_t pixelType = 0;
  std::int32_t pixelGet = 0;
  std::int32_t pixelPut = 0;
  std::int32_t pixelBlend = -1;
  const Effect::ScriptSource* scriptSource = nullptr;
  Render::RenderObject* renderObject = nullptr;
  Effect::ScriptEffect* effect = nullptr;
  const Effect::ScriptMovement* movement = nullptr;
  const Effect::EffectItemNumber* numberItem = nullptr;
  const Render::SectionTime* targetSection = nullptr;
};

class LuaInstance final : public ScriptPluginInstance {
 public:
  // An effect run; context is null when nothing is being rendered.
  LuaInstance(LuaBase& plugin, Effect::ScriptEffect& effect, Render::RenderObject* context);
  // A movement run.
  LuaInstance(LuaBase& plugin, const Effect::ScriptMovement& movement, const Effect::EffectItemNumber& item,
              const Render::SectionTime& position, const Render::RenderObject& context);
  ~LuaInstance() override;
  LuaInstance(const LuaInstance&) = delete;
  LuaInstance& operator=(const LuaInstance&) = delete;

  void executeEffect(const std::string& source) override;
  double executeMovement(const std::string& source) override;
  void pushObj() override;
  void pullObj() override;
  void setScriptVariables() override;
  double getFieldNumber(const char* name) override;
  void setFieldNumber(const char* name, double value) override;
  void setFieldBoolean(const char* name, bool value) override;
  void setFieldNumbers(std::span<const Field> fields) override;
  void getFieldNumbers(std::span<Field> fields) override;

  // Opens the access of the field functions to the global obj table;
  // throws "obj table not defined" when the script replaced obj by
  // something else. Each access looks obj up anew, in a protected call (a
  // metamethod of obj or of the global table may run), and throws the
  // script's error when it fails.
  class VariableAccessSection {
   public:
    explicit VariableAccessSection(LuaInstance& instance);
    VariableAccessSection(const VariableAccessSection&) = delete;
    VariableAccessSection& operator=(const VariableAccessSection&) = delete;
  };

  // The numbers of the table at the index, in traversal order; empty when
  // the value is not a table.
  static std::vector<float> readNumberArray(Lua::State* state, int index);
  static void appendVariableNumber(const std::string& name, double value);
  // The script variables of the current run, put in front of the source.
  static std::string& variablesChunk();

  Lua::State* getState() const { return state_; }
  bool isPrivateState() const { return privateState_; }
  // Steady-clock nanoseconds taken just before the protected call.
  std::int64_t startCounter = 0;

 private:
  void takeState();
  void enter();
  void setPackagePath();
  // A raw or table value as the script gets it: as it stands when the
  // project is trusted or the value is the one the script declares, else
  // evaluated in a restricted state and passed on as a literal ("nil", with
  // a script log line, when that fails).
  std::string carriedValue(const std::string& key, const std::string& expression);
  // luaL_loadstring within the run's bound, which a restricted state gives
  // source text only; throws the script error when the text does not load.
  void loadSource(const std::string& text);
  // What executeEffect runs inside the fault guard.
  void runEffect(const std::string& source);
  // lua_pcall of the loaded chunk; throws the script error when it fails.
  void protectedCall(int results);
  // A table access of the obj fields or the package paths, made protected.
  void access(TableAccess& request);
  // Runs body inside the fault guard (a run holds one guard around all it
  // calls into the library): a fault leaves the state broken, and what
  // body throws goes on as it is.
  void guarded(const char* place, const std::function<void()>& body);
  // The error at the top of the stack, popped, logged and thrown.
  [[noreturn]] void throwScriptError();
  // The run failed with the message (a bound's own where one was met).
  [[noreturn]] void failRun(std::string message);
  void reportScriptError(const std::string& message, const std::string& loaded) const;
  Compiler compiler() const;
  // The state is the plugin's, kept for later runs.
  bool pooled() const { return !privateState_ && !detached_; }

  LuaBase& plugin_;
  PluginHold hold_;
  Lua::State* state_ = nullptr;
  bool privateState_ = false;
  bool detached_ = false;  // a state of its own while another thread holds the plugin
  bool broken_ = false;
  // While a run goes on: its time limit, and the text it loaded (for the
  // excerpt of an error).
  RunBound* bound_ = nullptr;
  const std::string* loaded_ = nullptr;
  LuaModule* savedModule_ = nullptr;
  ScriptPluginInstance* savedInstance_ = nullptr;
};

// The text settings that obj.setfont changes; every effect run starts from
// the defaults.
struct ScriptTextSetting {
  std::wstring fontName;
  float size = 40;
  std::int32_t type = 0;
  float color1[4] = {1, 1, 1, 1};
  float color2[4] = {0, 0, 0, 1};

  void reset() { *this = ScriptTextSetting(); }
};
ScriptTextSetting& scriptTextSetting();

// The running instance and its plugin's entry points, per thread (runs of
// the two plugins may go on at once on different threads); null when none
// runs. Nested runs save and restore them. Constant-initialised, so other
// files read them directly instead of through an initialisation wrapper
// (whose address check the undefined-behaviour build gets wrong once the
// linker turns the variable's address into a plain offset).
extern thread_local constinit ScriptPluginInstance* currentInstance;
extern thread_local constinit LuaModule* currentModule;

// Whether code that came with the open project may run with every library:
// its user trusted it (true without an edit service). The code as it
// runs, or every piece an effect holds; read under the edit lock.
bool projectCodeTrusted(std::string_view code);
bool projectCodeTrusted(const Effect::ScriptEffect& effect);

// UTF-8 to the ANSI code page.
std::string utf8ToAnsi(const std::string& text);

}  // namespace Plugin

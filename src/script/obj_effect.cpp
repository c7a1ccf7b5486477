// obj.effect and obj.getaudio: the object image through filters, and the
// sound of the frame as samples, a spectrum or Fourier magnitudes.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "effect/effect_base.h"
#include "effect/effect_item.h"
#include "effect/effect_service.h"
#include "effect/movement.h"
#include "effect/script_effect.h"
#include "media/audio_buffer.h"
#include "media/gpu_image.h"
#include "script/neighbours.h"
#include "script/obj_functions.h"
#include "script/script_buffers.h"
#include "script/script_call.h"
#include "script/script_memory.h"
#include "system/log.h"
#include "system/text.h"

namespace Plugin::ObjFunctions {

namespace {

int argumentCount(Lua::State* L) { return lua().lua_gettop(L); }

bool isVideoFilter(const Effect::EffectBase* effect) {
  return effect != nullptr && effect->kind == Effect::kFilter && effect->hasVideo();
}

Effect::EffectItem* findItem(Effect::EffectBase& effect, const std::wstring& name) {
  for (Effect::EffectItem* item : effect.items) {
    if (item->name == name) return item;
  }
  return nullptr;
}

// The key and value pairs from argument 2 on; a trailing key is ignored.
void applyParameters(Lua::State* L, Effect::EffectBase& effect, const std::wstring& effectName) {
  const std::wstring tag = running().scriptSource->shownName();
  for (int i = 3; i <= argumentCount(L); i += 2) {
    const std::wstring key = System::toWide(checkString(L, i - 1));
    const std::string value = checkString(L, i);
    const bool number = lua().lua_type(L, i) == Lua::kTypeNumber;
    if (Effect::EffectItem* item = findItem(effect, key)) {
      if (number) {
        item->fromNumberString(value);
      } else {
        item->fromString(value);
      }
    } else if (Effect::EffectItem* legacy = effect.findItemByOldName(key)) {
      legacy->setMtoValue(value, key, effect.name, lua().lua_isnumber(L, i) != 0);
    } else {
      System::Log::scriptW(tag, L"invalid filter effect param. effect=%s param=%s", effectName.c_str(), key.c_str());
    }
  }
}

}  // namespace

int effect(Lua::State* L) {
  ScriptPluginInstance& run = running();
  Render::RenderObject& context = run.getRenderVideoTarget();
  if (!hasPixels(run.image.get())) return 0;
  if (argumentCount(L) == 0) {
    run.pullObj();
    Effect::ScriptEffect& self = run.getEffect();
    run.image = scriptRenderAccess().filterAfter(context, std::move(run.image), self);
    keepImage(L, run.image);
    run.pushObj();
    run.clearPixelSnapshot();
    return 0;
  }
  const std::wstring name = System::toWide(checkString(L, 1));
  Effect::EffectService* registry = Effect::EffectService::Get();
  const std::shared_ptr<Effect::EffectBase> filter = registry != nullptr ? registry->createEffect(name) : nullptr;
  if (!isVideoFilter(filter.get())) {
    System::Log::scriptW(run.scriptSource->shownName(), L"invalid filter effect. effect=%s", name.c_str());
    return 0;
  }
  applyParameters(L, *filter, name);
  run.pullObj();
  // A filter reads what its prepare step computes, as in a render walk.
  filter->prepareVideo(context);
  run.image = filter->filterVideo(context, std::move(run.image));
  keepImage(L, run.image);
  run.pushObj();
  run.clearPixelSnapshot();
  return 0;
}

namespace {

// The values of the sound by type: spectrum bands, Fourier magnitudes, or
// both channels summed on the 16-bit scale.
std::vector<double> audioValues(const Media::AudioBuffer& sound, const std::string& type, std::int64_t size) {
  std::vector<double> values;
  if (type == "spectrum" || type == "fourier") {
    const std::vector<std::int16_t> bands =
        type == "fourier" ? sound.getFourier()
                          : sound.getSpectrum(static_cast<std::int32_t>(std::min<std::int64_t>(size, 1024)));
    values.assign(bands.begin(), bands.end());
    return values;
  }
  const auto count = static_cast<std::size_t>(std::min<std::int64_t>(sound.getSamples(), size));
  const float* left = sound.getChannel(0);
  const float* right = sound.getChannels() > 1 ? sound.getChannel(1) : left;
  values.resize(count);
  for (std::size_t k = 0; k < count; ++k) values[k] = (static_cast<double>(left[k]) + right[k]) * 32768.0;
  return values;
}

}  // namespace

int getaudio(Lua::State* L) {
  const int count = argumentCount(L);
  const std::string source = checkString(L, 2);
  const std::string type = checkString(L, 3);
  const std::int64_t size = count >= 4 ? checkInteger(L, 4) : 65536;
  if (size < 1) return 0;
  const int targetType = lua().lua_type(L, 1);
  if (targetType != Lua::kTypeNil && targetType != Lua::kTypeTable) raiseError("attempt to index a non-table value");
  ScriptPluginInstance& run = running();
  const Render::RenderObject& context = run.getFrameContext();
  std::int32_t rate = 0;
  std::shared_ptr<Media::AudioBuffer> sound;
  if (source == "audiobuffer") {
    sound = scriptRenderAccess().getFrameAudio(context, nullptr, rate);
  } else {
    const std::wstring path = run.resolveScriptPath(source);
    sound = scriptRenderAccess().getFrameAudio(context, &path, rate);
  }
  if (sound == nullptr) return 0;
  const std::vector<double> values = audioValues(*sound, type, size);
  sound.reset();
  const auto n = static_cast<int>(values.size());
  const auto fill = [&](int table) {
    for (int k = 0; k < n; ++k) {
      lua().lua_pushinteger(L, k + 1);
      lua().lua_pushnumber(L, values[static_cast<std::size_t>(k)]);
      lua().lua_settable(L, table);
    }
  };
  if (targetType == Lua::kTypeTable) fill(1);
  lua().lua_pushinteger(L, n);
  lua().lua_pushnumber(L, rate);
  if (targetType == Lua::kTypeTable) return 2;
  lua().lua_createtable(L, n, 0);
  fill(lua().lua_gettop(L));
  return 3;
}

}  // namespace Plugin::ObjFunctions

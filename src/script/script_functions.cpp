#include "script/script_functions.h"

#include <algorithm>
#include <cmath>

#include "effect/movement.h"
#include "effect/number_item.h"
#include "script/neighbours.h"
#include "script/obj_functions.h"
#include "script/run_bounds.h"
#include "script/script_call.h"
#include "script/script_memory.h"
#include "script/script_instance.h"
#include "system/color.h"
#include "system/log.h"
#include "system/text.h"

namespace Plugin {

namespace {

ScriptPluginInstance& instance() { return running(); }

std::uint32_t low32(Lua::Integer value) { return static_cast<std::uint32_t>(value); }

template <typename Op>
int bitwise(Lua::State* L, Op op) {
  const Lua::Integer a = checkInteger(L, 1);
  const Lua::Integer b = checkInteger(L, 2);
  lua().lua_pushinteger(L, static_cast<Lua::Integer>(low32(op(a, b))));
  return 1;
}

int scriptOr(Lua::State* L) {
  return bitwise(L, [](Lua::Integer a, Lua::Integer b) { return a | b; });
}
int scriptAnd(Lua::State* L) {
  return bitwise(L, [](Lua::Integer a, Lua::Integer b) { return a & b; });
}
int scriptXor(Lua::State* L) {
  return bitwise(L, [](Lua::Integer a, Lua::Integer b) { return a ^ b; });
}

int scriptShift(Lua::State* L) {
  const std::int32_t a = checkInt32(L, 1);
  const std::int32_t n = checkInt32(L, 2);
  std::int64_t result;
  if (n >= 0) {
    result = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << (n % 32));
  } else {
    result = static_cast<std::int64_t>(a) >> ((-static_cast<std::int64_t>(n)) % 64);
  }
  lua().lua_pushinteger(L, static_cast<Lua::Integer>(result));
  return 1;
}

// The current object's progress for the six-argument colour forms.
double objectProgress() {
  const Render::RenderObject& context = instance().getFrameContext();
  if (context.object == nullptr) return 0;
  const Effect::ObjectTiming& object = *context.object;
  return (context.framePosition - object.start) / (object.end - object.start + 1);
}

std::int32_t toByte(double value) { return std::clamp(static_cast<std::int32_t>(std::round(value)), 0, 255); }

void pushColor(Lua::State* L, std::int32_t r, std::int32_t g, std::int32_t b) {
  lua().lua_pushinteger(L, r * 65536 + g * 256 + b);
}

int scriptRgb(Lua::State* L) {
  const int count = lua().lua_gettop(L);
  if (count < 3) {
    const std::int32_t color = checkInt32(L, 1);
    lua().lua_pushinteger(L, (color >> 16) & 255);
    lua().lua_pushinteger(L, (color >> 8) & 255);
    lua().lua_pushinteger(L, color & 255);
    return 3;
  }
  if (count < 6) {
    std::int32_t channel[3];
    for (int i = 0; i < 3; ++i) channel[i] = std::clamp(checkInt32(L, i + 1), 0, 255);
    pushColor(L, channel[0], channel[1], channel[2]);
    return 1;
  }
  std::int32_t from[3], to[3];
  for (int i = 0; i < 3; ++i) {
    from[i] = checkInt32(L, i + 1);
    to[i] = checkInt32(L, i + 4);
  }
  const double p = objectProgress();
  std::int32_t channel[3];
  for (int i = 0; i < 3; ++i) channel[i] = toByte(from[i] * (1 - p) + to[i] * p);
  pushColor(L, channel[0], channel[1], channel[2]);
  return 1;
}

void pushHsvColor(Lua::State* L, double h, double s, double v) {
  const System::RGBA rgb = System::hsvToRgb(static_cast<float>(h / 360), static_cast<float>(s / 100),
                                            static_cast<float>(v / 100));
  pushColor(L, toByte(rgb.r * 255.0), toByte(rgb.g * 255.0), toByte(rgb.b * 255.0));
}

int scriptHsv(Lua::State* L) {
  const int count = lua().lua_gettop(L);
  if (count < 3) {
    const std::int32_t color = checkInt32(L, 1);
    const System::HSV hsv = System::rgbToHsv(((color >> 16) & 255) / 255.0f, ((color >> 8) & 255) / 255.0f,
                                             (color & 255) / 255.0f);
    lua().lua_pushnumber(L, hsv.hue * 360.0);
    lua().lua_pushnumber(L, hsv.saturation * 100.0);
    lua().lua_pushnumber(L, hsv.value * 100.0);
    return 3;
  }
  if (count < 6) {
    const double h = checkNumber(L, 1);
    const double s = checkNumber(L, 2);
    const double v = checkNumber(L, 3);
    pushHsvColor(L, h, s, v);
    return 1;
  }
  double from[3], to[3];
  for (int i = 0; i < 3; ++i) {
    from[i] = checkNumber(L, i + 1);
    to[i] = checkNumber(L, i + 4);
  }
  const double p = objectProgress();
  pushHsvColor(L, from[0] * (1 - p) + to[0] * p, from[1] * (1 - p) + to[1] * p, from[2] * (1 - p) + to[2] * p);
  return 1;
}

int scriptRand(Lua::State* L) {
  const int count = lua().lua_gettop(L);
  const std::int32_t a = checkInt32(L, 1);
  const std::int32_t b = checkInt32(L, 2);
  const std::int32_t lo = std::min(a, b);
  const std::int32_t hi = std::max(a, b);
  ScriptPluginInstance& run = instance();
  const Render::RenderObject& context = run.getFrameContext();
  auto s = static_cast<std::uint32_t>(scriptRenderAccess().getObjectLayer(context)) * 1913u;
  if (run.renderObject != nullptr) {
    s ^= static_cast<std::uint32_t>(run.renderObject->index) * 757u;
  } else if (run.numberItem != nullptr) {
    s ^= run.numberItem->getRandomSeed();
  }
  auto f = static_cast<std::uint32_t>(context.frame) - static_cast<std::uint32_t>(context.frameShift);
  if (count >= 3) {
    const std::int32_t k = checkInt32(L, 3);
    s = k < 0 ? 0u - static_cast<std::uint32_t>(k) : s + static_cast<std::uint32_t>(k);
  }
  if (count >= 4) f = static_cast<std::uint32_t>(checkInt32(L, 4));
  const auto S = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(s)));
  const auto F = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(f)));
  std::uint64_t x = S * 135829u + F * 97553u;
  x = (x ^ (x << 17) ^ 0x137bd137bd137bd1ull) + S;
  x = (x ^ (x >> 19) ^ 0x37bd137bd137bd13ull) + F;
  x = (x ^ (x << 41) ^ 0x7bd137bd137bd137ull) + S;
  x = (x ^ (x >> 47) ^ 0xbd137bd137bd137bull) + F;
  std::uint64_t y = x * 97555u - (x / 135829u) * 135829u;
  y = y ^ (y << 17) ^ 0x137bd137bd137bd1ull;
  y = y ^ (y >> 19) ^ 0x37bd137bd137bd13ull;
  y = y ^ (y << 41) ^ 0x7bd137bd137bd137ull;
  y = y ^ (y >> 47) ^ 0xbd137bd137bd137bull;
  // The span in 64 bits, so that bounds far apart still give a number
  // between them.
  const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo + 1);
  const auto result = static_cast<std::int32_t>(static_cast<std::int64_t>(lo) + static_cast<std::int64_t>(y % span));
  lua().lua_pushinteger(L, result);
  return 1;
}

int scriptRotation(Lua::State* L) {
  if (lua().lua_gettop(L) != 10) return 0;
  float value[10];
  for (int i = 0; i < 10; ++i) value[i] = static_cast<float>(checkNumber(L, i + 1));
  const float zoom = value[8];
  const float angle = value[9] * 0.017453292f;
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  for (int i = 0; i < 4; ++i) {
    const float x = value[i * 2];
    const float y = value[i * 2 + 1];
    lua().lua_pushnumber(L, zoom * (x * c - y * s));
    lua().lua_pushnumber(L, zoom * (x * s + y * c));
  }
  return 8;
}

// The most characters a message holds, in any state: as many bytes as a
// restricted state may hold in all.
constexpr std::size_t kMaxMessage = kRestrictedMemoryLimit / sizeof(wchar_t);

// A byte gives at most one character. The room the message grows by counts
// against the state's memory as long as the state lives, and so does the
// text's wide copy on its way in.
void appendMessage(Lua::State* L, std::wstring& message, std::string_view text) {
  if (text.size() > kMaxMessage - std::min(message.size(), kMaxMessage)) raiseError(kMemoryLimitMessage);
  const std::size_t wanted = message.size() + text.size();
  const std::size_t capacity = message.capacity();
  const std::size_t grown = wanted > capacity ? std::min(std::max(wanted, capacity * 2), kMaxMessage) : capacity;
  chargeMemory(L, (grown - capacity + text.size()) * sizeof(wchar_t));
  if (grown != capacity) {
    message.reserve(grown);
    holdMemory(L, (grown - capacity) * sizeof(wchar_t));
  }
  message += System::toWide(text);
}

int scriptMes(Lua::State* L) {
  std::size_t length = 0;
  const char* text = checkString(L, 1, &length);
  appendMessage(L, instance().messageText, std::string_view(text, length));
  return 0;
}

int scriptDebugPrint(Lua::State* L) {
  std::size_t length = 0;
  const char* text = checkString(L, 1, &length);
  // The log keeps a line's start only, but the whole text is converted.
  chargeMemory(L, std::uint64_t{length} * sizeof(wchar_t));
  const std::wstring wide = System::toWide(std::string_view(text, length));
  System::Log::scriptW(instance().scriptSource->shownName(), L"%s", wide.c_str());
  return 0;
}

int unsupported(Lua::State*) { raiseError("unsupported"); }

constexpr Lua::CFunction kRand = &scriptEntry<scriptRand>;
constexpr Lua::CFunction kMes = &scriptEntry<scriptMes>;
constexpr Lua::CFunction kSetFont = &scriptEntry<ObjFunctions::setfont>;
constexpr Lua::CFunction kUnsupported = &scriptEntry<unsupported>;

const Lua::Reg kGlobalFunctions[] = {
    {"OR", &scriptEntry<scriptOr>},
    {"AND", &scriptEntry<scriptAnd>},
    {"XOR", &scriptEntry<scriptXor>},
    {"SHIFT", &scriptEntry<scriptShift>},
    {"RGB", &scriptEntry<scriptRgb>},
    {"HSV", &scriptEntry<scriptHsv>},
    {"mes", kMes},
    {"rand", kRand},
    {"rotation", &scriptEntry<scriptRotation>},
    {"setfont", kSetFont},
    {"debug_print", &scriptEntry<scriptDebugPrint>},
    {nullptr, nullptr},
};

const Lua::Reg kObjFunctions[] = {
    {"getpoint", &scriptEntry<ObjFunctions::getpoint>},
    {"mes", kMes},
    {"rand", kRand},
    {"interpolation", &scriptEntry<ObjFunctions::interpolation>},
    {"effect", &scriptEntry<ObjFunctions::effect>},
    {"draw", &scriptEntry<ObjFunctions::draw>},
    {"load", &scriptEntry<ObjFunctions::load>},
    {"setfont", kSetFont},
    {"drawpoly", &scriptEntry<ObjFunctions::drawpoly>},
    {"pixelshader", &scriptEntry<ObjFunctions::pixelshader>},
    {"computeshader", &scriptEntry<ObjFunctions::computeshader>},
    {"setoption", &scriptEntry<ObjFunctions::setoption>},
    {"getoption", &scriptEntry<ObjFunctions::getoption>},
    {"getvalue", &scriptEntry<ObjFunctions::getvalue>},
    {"setanchor", &scriptEntry<ObjFunctions::setanchor>},
    {"getaudio", &scriptEntry<ObjFunctions::getaudio>},
    {"copybuffer", &scriptEntry<ObjFunctions::copybuffer>},
    {"clearbuffer", &scriptEntry<ObjFunctions::clearbuffer>},
    {"getpixel", &scriptEntry<ObjFunctions::getpixel>},
    {"putpixel", &scriptEntry<ObjFunctions::putpixel>},
    {"copypixel", &scriptEntry<ObjFunctions::copypixel>},
    {"pixeloption", &scriptEntry<ObjFunctions::pixeloption>},
    {"getpixeldata", kUnsupported},
    {"putpixeldata", kUnsupported},
    {"filter", kUnsupported},
    {"getinfo", &scriptEntry<ObjFunctions::getinfo>},
    {nullptr, nullptr},
};

}  // namespace

const Lua::Reg* globalFunctionTable() { return kGlobalFunctions; }
const Lua::Reg* objFunctionTable() { return kObjFunctions; }

}  // namespace Plugin

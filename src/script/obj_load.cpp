// obj.load: the object image replaced by a movie frame, an image file, a
// text, a figure, a plane, the frame, the temporary buffer, another layer's
// object or the object drawn before.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "edit/object.h"
#include "effect/effect_base.h"
#include "effect/neighbours.h"
#include "effect/movement.h"
#include "media/figure_list.h"
#include "media/gpu_image.h"
#include "media/neighbours.h"
#include "media/svg_document.h"
#include "media/text_draw.h"
#include "script/neighbours.h"
#include "script/obj_functions.h"
#include "script/script_buffers.h"
#include "script/script_call.h"
#include "script/script_memory.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/log.h"
#include "system/text.h"

namespace Plugin::ObjFunctions {

namespace {

int argumentCount(Lua::State* L) { return lua().lua_gettop(L); }

System::RGBA colorOf(std::int32_t value) {
  return {static_cast<float>((value >> 16) & 0xff) / 255.0f, static_cast<float>((value >> 8) & 0xff) / 255.0f,
          static_cast<float>(value & 0xff) / 255.0f, 1.0f};
}

// The object time the obj field "time" shows, in seconds.
double objectTime(const Render::RenderObject& context) {
  const double rate = context.scene != nullptr ? context.scene->rate : 30;
  const double scale = context.scene != nullptr ? context.scene->scale : 1;
  const std::int32_t start = context.object != nullptr ? context.object->start : 0;
  return (context.framePosition - start - context.frameShift) * scale / rate;
}

std::unique_ptr<Media::ResourceBuffer> uploaded(Lua::State* L, const std::shared_ptr<Media::ImageBuffer>& loaded) {
  if (loaded == nullptr || loaded->width == 0 || loaded->height == 0) return nullptr;
  return uploadImage(L, *loaded);
}

int loadMovie(Lua::State* L, int first) {
  ScriptPluginInstance& run = running();
  const std::string path = checkString(L, first);
  if (path.empty()) return 0;
  const double time = argumentCount(L) > first ? checkNumber(L, first + 1) : objectTime(run.getRenderVideoTarget());
  if (argumentCount(L) > first + 1) checkInteger(L, first + 2);
  const std::wstring file = run.resolveScriptPath(path);
  Effect::CacheServices* cache = Effect::neighbours().cache;
  run.image = uploaded(L, cache != nullptr ? cache->getMovieFrame(file, 0, time) : nullptr);
  double length = 0;
  Effect::MediaFileServices* files = Effect::neighbours().files;
  const auto info = files != nullptr ? files->openAnyType(file) : std::nullopt;
  if (info && (info->flags & 1) != 0 && info->rate != 0) {
    length = static_cast<double>(info->frameCount) * info->scale / info->rate;
  }
  lua().lua_pushnumber(L, length);
  return 1;
}

int loadImage(Lua::State* L, int first) {
  ScriptPluginInstance& run = running();
  const std::string path = checkString(L, first);
  if (path.empty()) return 0;
  Effect::CacheServices* cache = Effect::neighbours().cache;
  run.image = uploaded(L, cache != nullptr ? cache->getImage(run.resolveScriptPath(path)) : nullptr);
  return 0;
}

// The text object's decorations: outline width, shadow strength, rounded
// corners.
struct Decoration {
  float outline;
  float shadow;
  bool rounded;
};
constexpr Decoration kDecorations[] = {
    {0.0f, 0.0f, true},   {0.0f, 1.0f, true},   {0.0f, 0.5f, true},    {0.15f, 0.0f, true},
    {0.075f, 0.0f, true}, {0.225f, 0.0f, true}, {0.075f, 0.0f, false},
};

int loadText(Lua::State* L, int first) {
  ScriptPluginInstance& run = running();
  std::size_t length = 0;
  const char* utf8 = checkString(L, first, &length);
  // The wide copy and a line record a character at most, while it is laid
  // out.
  chargeMemory(L, std::uint64_t{length} * (sizeof(wchar_t) + 16));
  const std::wstring text = System::toWide(std::string_view(utf8, length));
  const double speed = argumentCount(L) > first ? checkNumber(L, first + 1) : 0;
  const double time = argumentCount(L) > first + 1 ? checkNumber(L, first + 2) : objectTime(run.getRenderVideoTarget());
  const ScriptTextSetting& setting = scriptTextSetting();
  const Decoration& decoration = kDecorations[std::clamp(setting.type, 0, 6)];
  const System::RGBA color1{setting.color1[0], setting.color1[1], setting.color1[2], setting.color1[3]};
  const System::RGBA color2{setting.color2[0], setting.color2[1], setting.color2[2], setting.color2[3]};
  // An empty font name draws with the default family.
  Media::TextDraw layout(text.c_str(), setting.fontName, setting.size, decoration.outline, decoration.shadow,
                         decoration.rounded, false, false, false, 0, 0, 0, time, speed, color1, color2);
  layout.drawLines(nullptr);
  const auto width = static_cast<std::uint32_t>(std::ceil(layout.marginLeft + layout.maxX + layout.marginRight));
  const auto height = static_cast<std::uint32_t>(std::ceil(layout.marginTop + layout.maxY + layout.marginBottom));
  if (width == 0 || height == 0) return 0;
  auto image = makeImage(L, width, height);
  const float clear[4] = {0, 0, 0, 0};
  image->clear(clear);
  layout.draw(*image);
  run.image = std::move(image);
  return 0;
}

// The index of a figure of that name in the figure list; -1 when none.
std::int32_t findFigure(const std::wstring& name) {
  const Resource::FigureList* figures = Media::neighbours().drawing.figures;
  if (figures == nullptr) return -1;
  for (std::size_t i = 0; i < figures->size(); ++i) {
    if (figures->item(i).name == name) return static_cast<std::int32_t>(i);
  }
  return -1;
}

int loadFigure(Lua::State* L, int first) {
  ScriptPluginInstance& run = running();
  const std::string name = checkString(L, first);
  if (name.empty()) return 0;
  const int count = argumentCount(L);
  const std::int32_t color = count > first ? checkInt32(L, first + 1) : 0xffffff;
  const std::int32_t size = count > first + 1 ? checkInt32(L, first + 2) : 100;
  const auto lineWidth = static_cast<float>(count > first + 2 ? checkNumber(L, first + 3) : 4000);
  const bool flag = count > first + 3 && lua().lua_toboolean(L, first + 4) != 0;
  if (size <= 0) {
    run.image.reset();
    return 0;
  }
  const std::wstring wide = System::fromNativePath(name);
  // The picture is drawn on a CPU canvas of four bytes a pixel, then
  // uploaded.
  const auto side = static_cast<std::uint64_t>(size);
  chargeMemory(L, imageBytes(side, side) + canvasBytes(side, side));
  const std::int32_t figure = findFigure(wide);
  if (figure >= 0) {
    std::int32_t width = 0, height = 0;
    scriptRenderAccess().getSceneSize(run.getRenderVideoTarget(), width, height);
    const Resource::FrameSize frame{static_cast<std::uint32_t>(std::max(width, 0)),
                                    static_cast<std::uint32_t>(std::max(height, 0))};
    run.image = Media::neighbours().drawing.figures->createFigureImage(figure, frame, size, size, colorOf(color),
                                                                       lineWidth, flag);
    holdImage(L, run.image.get());
    return 0;
  }
  if (!System::File::isFile(wide)) raiseError("figure not exist");
  std::unique_ptr<Media::ResourceBuffer> image;
  try {
    const auto side = static_cast<std::uint32_t>(size);
    image = Media::SvgDocument::createResourceBuffer(wide, side, side, colorOf(color));
  } catch (const std::exception&) {
    image.reset();
  }
  if (image == nullptr) raiseError("not supported figure file");
  holdImage(L, image.get());
  run.image = std::move(image);
  return 0;
}

int loadPlane(Lua::State* L, int first) {
  ScriptPluginInstance& run = running();
  const std::int32_t width = checkInt32(L, first);
  const std::int32_t height = checkInt32(L, first + 1);
  System::RGBA color{0, 0, 0, 0};
  if (argumentCount(L) > first + 1) color = colorOf(checkInt32(L, first + 2));
  if (width <= 0 || height <= 0) {
    run.image.reset();
    return 0;
  }
  auto image = makeImage(L, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  const float rgba[4] = {color.r, color.g, color.b, color.a};
  image->clear(rgba);
  run.image = std::move(image);
  return 0;
}

// A region of a W x H buffer: x and y clamped into it, the sides cut to
// what remains (0 when negative).
struct Region {
  std::uint32_t x = 0, y = 0, w = 0, h = 0;
};
Region readRegion(Lua::State* L, int first, std::uint32_t width, std::uint32_t height) {
  const std::int64_t x = std::clamp<std::int64_t>(checkInt32(L, first), 0, width);
  const std::int64_t y = std::clamp<std::int64_t>(checkInt32(L, first + 1), 0, height);
  const std::int64_t w = std::clamp<std::int64_t>(checkInt32(L, first + 2), 0, width - x);
  const std::int64_t h = std::clamp<std::int64_t>(checkInt32(L, first + 3), 0, height - y);
  return {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(w),
          static_cast<std::uint32_t>(h)};
}

int loadFramebuffer(Lua::State* L, int first) {
  ScriptPluginInstance& run = running();
  const int count = argumentCount(L);
  const bool flag = (count == first || count == first + 4) && lua().lua_toboolean(L, count) != 0;
  Media::RenderBuffer* frame = run.getRenderVideoTarget().frameTarget;
  if (frame == nullptr || frame->texture == nullptr) {
    System::Log::script(run.scriptSource->shownName(), "invalid framebuffer range");
    return 0;
  }
  Region region{0, 0, frame->width, frame->height};
  if (count >= first + 3) region = readRegion(L, first, frame->width, frame->height);
  if (region.w == 0 || region.h == 0) {
    System::Log::script(run.scriptSource->shownName(), "invalid framebuffer range");
    return 0;
  }
  std::unique_ptr<Media::ResourceBuffer> copy = frameImage(L, *frame, flag);
  if (region.w == frame->width && region.h == frame->height) {
    run.image = std::move(copy);
    return 0;
  }
  auto image = makeImage(L, region.w, region.h);
  image->copyRegionFrom(*copy, region.x, region.y, region.w, region.h);
  run.image = std::move(image);
  return 0;
}

int loadTempbuffer(Lua::State* L, int first) {
  ScriptPluginInstance& run = running();
  const std::shared_ptr<Media::ResourceBuffer> buffer = findTempBuffer(run.getRenderVideoTarget(), "tempbuffer");
  if (!hasPixels(buffer.get())) raiseError("tempbuffer not exist");
  Region region{0, 0, buffer->width, buffer->height};
  if (argumentCount(L) >= first) region = readRegion(L, first, buffer->width, buffer->height);
  if (region.w == 0 || region.h == 0) {
    System::Log::script(run.scriptSource->shownName(), "invalid tempbuffer range");
    return 0;
  }
  // An image of another size takes the new size in place.
  if (run.image == nullptr || run.image->width != region.w || run.image->height != region.h ||
      run.image->texture == nullptr) {
    run.image = makeImage(L, region.w, region.h);
  }
  run.image->copyRegionFrom(*buffer, region.x, region.y, region.w, region.h);
  return 0;
}

bool isVideoInput(const Effect::EffectBase& effect) {
  return effect.kind == Effect::kInput && effect.disable == 0 && effect.hasVideo();
}

int loadLayer(Lua::State* L, int first) {
  ScriptPluginInstance& run = running();
  const std::int32_t layer = checkInt32(L, first);
  const bool filters = argumentCount(L) > first && lua().lua_toboolean(L, first + 1) != 0;
  Render::RenderObject copy = run.getRenderVideoTarget();
  // The other object has no pre-input buffer of its own here; it must not
  // read the script object's.
  copy.preInputBuffer.reset();
  run.image.reset();
  if (layer < 1 || !scriptRenderAccess().selectLayerObject(copy, layer - 1) || copy.currentObject == nullptr) return 0;
  const auto& effects = copy.currentObject->effects;
  if (effects.empty() || !isVideoInput(*effects.front())) return 0;
  std::unique_ptr<Media::ResourceBuffer> image = effects.front()->inputVideo(copy);
  for (std::size_t i = 1; filters && image != nullptr && i < effects.size(); ++i) {
    Effect::EffectBase& effect = *effects[i];
    if (effect.kind == Effect::kFilter && effect.hasVideo() && effect.disable == 0) {
      image = effect.filterVideo(copy, std::move(image));
    }
  }
  if (image != nullptr) run.image = copyImage(L, *image);
  return 0;
}

int loadBefore(Lua::State*, int) {
  ScriptPluginInstance& run = running();
  run.image = scriptRenderAccess().takeBeforeImage(run.getRenderVideoTarget());
  return 0;
}

using Loader = int (*)(Lua::State* L, int first);

// 64-bit FNV-1a, as the load types are keyed.
struct Fnv1a {
  std::size_t operator()(const std::string& text) const {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return static_cast<std::size_t>(hash);
  }
};

const std::unordered_map<std::string, Loader, Fnv1a>& loadTypes() {
  static const std::unordered_map<std::string, Loader, Fnv1a> types = {
      {"movie", loadMovie},           {"image", loadImage},   {"text", loadText},
      {"figure", loadFigure},         {"plane", loadPlane},   {"framebuffer", loadFramebuffer},
      {"tempbuffer", loadTempbuffer}, {"layer", loadLayer},   {"before", loadBefore},
  };
  return types;
}

// The type of a string that names no type, taken as a file name.
Loader deducedLoader(const std::string& source) {
  const std::wstring path = System::fromNativePath(source);
  const std::wstring extension = System::FileName::getExtension(path);
  Effect::MediaFileServices* files = Effect::neighbours().files;
  if (files != nullptr && !extension.empty()) {
    if (files->isImageExtension(extension)) return loadImage;
    if (files->isVideoExtension(extension)) return loadMovie;
  }
  if (extension == L"svg" || findFigure(path) >= 0) return loadFigure;
  return loadText;
}

}  // namespace

int load(Lua::State* L) {
  const std::string source = checkString(L, 1);
  const auto& types = loadTypes();
  const auto found = types.find(source);
  const Loader loader = found != types.end() ? found->second : deducedLoader(source);
  const int first = found != types.end() ? 2 : 1;
  ScriptPluginInstance& run = running();
  Render::RenderObject& context = run.getRenderVideoTarget();
  context.ox = context.oy = context.oz = 0;
  context.rx = context.ry = context.rz = 0;
  context.zoomX = context.zoomY = context.zoomZ = 1;
  context.cx = context.cy = context.cz = 0;
  context.alpha = 1;
  const int results = loader(L, first);
  run.pushObj();
  run.clearPixelSnapshot();
  return results;
}

}  // namespace Plugin::ObjFunctions

#include "effects/text_input.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "edit/edit_service.h"
#include "edit/project_dialogs.h"
#include "effect/failing_object.h"
#include "effect/movement.h"
#include "effect/neighbours.h"
#include "effects/effect_mixins.h"
#include "effects/object_time.h"
#include "media/cut_images.h"
#include "media/gpu_image.h"
#include "media/text_draw.h"
#include "system/code_budget.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/left_out.h"
#include "system/log.h"
#include "system/string_util.h"
#include "system/text.h"

namespace Effect {

namespace {

struct Decoration {
  float border;  // width as a fraction of the size
  float shadow;  // strength, 0 for none
  bool roundJoin;
};
constexpr Decoration kDecorations[] = {
    {0, 0, true}, {0, 1.0f, true}, {0, 0.5f, true}, {0.15f, 0, true}, {0.075f, 0, true}, {0.225f, 0, true},
    {0.075f, 0, false},
};

// A value beyond a table (from a damaged file) takes its first row.
template <typename T, std::size_t N>
const T& row(const T (&table)[N], std::int32_t value) {
  return table[value >= 0 && static_cast<std::size_t>(value) < N ? value : 0];
}

// A script block: "<?", its code, and the first "?>" after it, with no NUL
// in between.
struct Block {
  std::size_t start = std::wstring::npos, length = 0;
  std::wstring code;
};
Block findBlock(const std::wstring& text, std::size_t from) {
  for (std::size_t open = text.find(L"<?", from); open != std::wstring::npos; open = text.find(L"<?", open + 1)) {
    const std::size_t close = text.find(L"?>", open + 2);
    if (close == std::wstring::npos) break;
    if (text.find(L'\0', open) < close) continue;
    return {open, close + 2 - open, text.substr(open + 2, close - open - 2)};
  }
  return {};
}

// The text's extent: the largest pen position and the margins around it.
struct Extent {
  float width, height;
};
Extent extentOf(const Media::TextDraw& drawer) {
  return {std::ceil(drawer.maxX + drawer.marginLeft + drawer.marginRight),
          std::ceil(drawer.maxY + drawer.marginTop + drawer.marginBottom)};
}

// A side of the text's image as asked, whole pixels; what no image can
// have stays past the largest side.
std::uint32_t askedSide(float side) { return side > 0 ? static_cast<std::uint32_t>(std::min(side, 4.0e9f)) : 0; }

// A text longer than the drawer lays out is left out past its bound, and
// named with its start: in a box once however many frames show it cut, or
// at the end of an export.
void reportCut(const Media::TextDraw& drawer, const std::wstring& text) {
  if (!drawer.cut) return;
  static_assert(Media::TextDraw::kDefaultCharacterBound == 100000, "the message names the bound");
  System::LeftOut::note(L"テキストが100,000文字を超えるため、先頭の100,000文字までを表示します", text.substr(0, 40),
                        System::LeftOut::Box::Error);
}

}  // namespace

TextInput::TextInput() : BuiltinEffectBase(kInput, kVideo, kVideo, L"") {
  speed.notify = text.notify = perCharacter.notify = autoLength.notify = true;
}

std::shared_ptr<SharedList> TextInput::decorationList() {
  static const std::shared_ptr<SharedList> list = [] {
    auto made = SharedList::create();
    const wchar_t* const names[] = {L"標準文字",       L"影付き文字",     L"影付き文字(薄)", L"縁取り文字",
                                    L"縁取り文字(細)", L"縁取り文字(太)", L"縁取り文字(角)"};
    for (std::int32_t i = 0; i < 7; ++i) made->insertName(i, names[i]);
    return made;
  }();
  return list;
}

std::shared_ptr<SharedList> TextInput::alignmentList() {
  static const std::shared_ptr<SharedList> list = [] {
    auto made = SharedList::create();
    const wchar_t* const names[] = {
        L"左寄せ[上]",    L"中央揃え[上]",  L"右寄せ[上]",    L"左寄せ[中]",    L"中央揃え[中]",  L"右寄せ[中]",
        L"左寄せ[下]",    L"中央揃え[下]",  L"右寄せ[下]",    L"縦書 上寄[右]", L"縦書 中央[右]", L"縦書 下寄[右]",
        L"縦書 上寄[中]", L"縦書 中央[中]", L"縦書 下寄[中]", L"縦書 上寄[左]", L"縦書 中央[左]", L"縦書 下寄[左]"};
    for (std::int32_t i = 0; i < 18; ++i) made->insertName(i, names[i]);
    return made;
  }();
  return list;
}

TextInput::Alignment TextInput::currentAlignment() const {
  static constexpr Alignment kAlignments[] = {
      {-0.5f, -0.5f, 0, false}, {0, -0.5f, 0.5f, false},   {0.5f, -0.5f, 1, false}, {-0.5f, 0, 0, false},
      {0, 0, 0.5f, false},      {0.5f, 0, 1, false},       {-0.5f, 0.5f, 0, false}, {0, 0.5f, 0.5f, false},
      {0.5f, 0.5f, 1, false},   {0.5f, -0.5f, 0, true},    {0.5f, 0, 0.5f, true},   {0.5f, 0.5f, 1, true},
      {0, -0.5f, 0, true},      {0, 0, 0.5f, true},        {0, 0.5f, 1, true},      {-0.5f, -0.5f, 0, true},
      {-0.5f, 0, 0.5f, true},   {-0.5f, 0.5f, 1, true},
  };
  return row(kAlignments, alignment.value);
}

void TextInput::createResource() {
  BuiltinEffectBase::createResource();
  ScriptServices* scripts = neighbours().scripts;
  if (scripts == nullptr || getResource() == nullptr) return;
  try {
    getResource()->script.plugin = scripts->findScriptPlugin(nullptr);
  } catch (const std::exception& e) {
    System::Log::warn("Effect::TextInput::createResource", "%s", e.what());
  }
}

std::vector<ScriptEffect::ProjectCode> TextInput::getProjectCode() const {
  // The blocks as they stand, marks included: the text around them is no
  // code, and one piece keeps the blocks that run together together.
  std::wstring blocks;
  for (Block block = findBlock(text.value, 0); block.start != std::wstring::npos;
       block = findBlock(text.value, block.start + block.length)) {
    blocks.append(text.value, block.start, block.length);
  }
  if (blocks.empty()) return {};
  return {{&text, System::toUtf8(blocks)}};
}

std::wstring TextInput::expandScript(Render::RenderObject* context) {
  const std::wstring& source = text.value;
  Block block = findBlock(source, 0);
  if (block.start == std::wstring::npos) return source;
  std::wstring expanded = source;
  const ScriptSource* script = getScriptSource();
  // The blocks share one time budget: the frame's, or one of their own.
  System::CodeBudgetScope budget(System::CodeBudgetScope::Join{});
  for (; block.start != std::wstring::npos; block = findBlock(source, block.start + block.length)) {
    std::wstring code = block.code;
    if (!code.empty() && code.front() == L'=') code = L"mes(" + code.substr(1) + L")";
    std::wstring output;
    try {
      if (script == nullptr || !script->plugin) throw std::runtime_error("script plugin not found.");
      const std::unique_ptr<EffectScriptInstance> run = script->plugin->createEffectInstance(*this, context);
      run->executeEffect(System::toUtf8(code));
      output = run->getMessageText();
    } catch (const std::exception& e) {
      warnScriptException("Effect::TextInput::expandScript", context, e.what());
    }
    System::replaceAll(expanded, source.substr(block.start, block.length), output);
  }
  return expanded;
}

std::unique_ptr<Media::TextDraw> TextInput::prepareDrawer(const Render::RenderObject* context,
                                                          const std::wstring& laidOut) {
  if (!font.list->hasValue(font.value)) throw std::out_of_range("invalid map<K, T> key");
  const auto number = [context](const EffectItemNumber& item) {
    return context != nullptr ? item.getValue(*context) : item.getPointValue(0);
  };
  const Decoration& look = row(kDecorations, decoration.value);
  const Alignment place = currentAlignment();
  const System::RGBA textColor = color.getColor(context);
  const System::RGBA secondary = decoration.value != 0 ? shadowColor.getColor(context) : textColor;
  const double elapsed = context != nullptr ? static_cast<float>(secondsFromStart(*context)) : 0.0;
  return std::make_unique<Media::TextDraw>(
      laidOut.c_str(), font.list->getName(font.value), static_cast<float>(number(size)), look.border, look.shadow,
      look.roundJoin, bold.value, italic.value, place.vertical, place.lineAlignment,
      static_cast<float>(number(spacing)), static_cast<float>(number(lineSpacing)), elapsed, number(speed), textColor,
      secondary);
}

std::unique_ptr<Media::ResourceBuffer> TextInput::inputVideo(Render::RenderObject& context) {
  if (text.value.empty()) return nullptr;
  const std::wstring laidOut = expandScript(&context);
  const std::unique_ptr<Media::TextDraw> drawer = prepareDrawer(&context, laidOut);
  drawer->drawLines(nullptr);
  if (perCharacter.value) {
    drawCharacters(context, *drawer);
    reportCut(*drawer, laidOut);
    return nullptr;
  }
  const Extent size = extentOf(*drawer);
  if (!(size.width >= 1 && size.height >= 1)) return nullptr;
  // Past the largest side the image is cut about its middle, and named.
  auto image = std::make_unique<Media::ResourceBuffer>(askedSide(size.width), askedSide(size.height));
  const float transparent[4] = {0, 0, 0, 0};
  image->clear(transparent);
  const Alignment place = currentAlignment();
  context.cx = size.width * place.anchorX;
  context.cy = size.height * place.anchorY;
  drawer->draw(*image);
  reportCut(*drawer, laidOut);
  return image;
}

void TextInput::drawCharacters(Render::RenderObject& context, Media::TextDraw& drawer) {
  RenderServices* render = neighbours().render;
  context.num = drawer.characterCount;
  const std::uint32_t atlasWidth = askedSide(std::ceil(drawer.atlasWidth));
  const std::uint32_t atlasHeight = askedSide(std::ceil(drawer.atlasHeight));
  if (render == nullptr || atlasWidth == 0 || atlasHeight == 0) return;
  // The atlas keeps its first characters whole rather than its middle:
  // those past the largest side are left out, and named.
  Media::noteAskedSize(atlasWidth, atlasHeight);
  Media::ResourceBuffer atlas(std::min(atlasWidth, Media::kLargestSide), std::min(atlasHeight, Media::kLargestSide));
  const float transparent[4] = {0, 0, 0, 0};
  atlas.clear(transparent);
  drawer.perCharacter = true;
  drawer.characterRects.reserve(static_cast<std::size_t>(std::max(drawer.characterCount, 0)));
  drawer.draw(atlas);
  const Extent size = extentOf(drawer);
  const Alignment place = currentAlignment();
  if (!alongPath.value) {
    context.ox = -(0.5f + place.anchorX) * size.width;
    context.oy = -(0.5f + place.anchorY) * size.height;
    drawer.splitCharacters(atlas, [&](std::unique_ptr<Media::ResourceBuffer> image, std::int32_t index, float time,
                                      float x, float y, float z) {
      drawCharacterObject(context, std::move(image), index, time, x, y, z);
    });
    context.ox = context.oy = 0;
    context.cx = size.width * place.anchorX;
    context.cy = size.height * place.anchorY;
    context.placementRestDone = true;
    render->drawOutputAnchors(context, static_cast<std::int32_t>(size.width), static_cast<std::int32_t>(size.height));
    return;
  }
  const float length = place.vertical ? size.height : size.width;
  const PathPlacement path{length <= 1 ? 1000000.0f : length,
                           place.vertical ? -(0.5f + place.anchorX) * size.width : -(place.anchorY + 0.5f) * size.height,
                           place.vertical};
  drawer.splitCharacters(atlas, [&](std::unique_ptr<Media::ResourceBuffer> image, std::int32_t index, float time,
                                    float x, float y, float z) {
    drawCharacterOnPath(context, path, std::move(image), index, time, x, y, z);
  });
  context.cameraPlaced = true;
  context.placementRestDone = true;
  render->drawOutputAnchors(context, 0, 0);
}

namespace {

// A character's context: its index, and its frames counted from its
// appearance.
Render::RenderObject characterContext(const Render::RenderObject& context, std::int32_t index, float time) {
  Render::RenderObject character = context;
  character.index = index;
  if (context.scene && context.scene->scale > 0)
    character.frameShift = static_cast<std::int32_t>(
        std::lround(static_cast<double>(context.scene->rate) * time / context.scene->scale));
  return character;
}

void filterAndOutput(Render::RenderObject& character, std::unique_ptr<Media::ResourceBuffer> image) {
  RenderServices* render = neighbours().render;
  image = render->filterVideoWithoutAnchors(character, std::move(image), nullptr);
  if (image) render->outputVideo(character, image.get());
}

}  // namespace

void TextInput::drawCharacterObject(const Render::RenderObject& context, std::unique_ptr<Media::ResourceBuffer> image,
                                    std::int32_t index, float time, float x, float y, float z) {
  Render::RenderObject character = characterContext(context, index, time);
  character.ox += x, character.oy += y, character.oz += z;
  filterAndOutput(character, std::move(image));
}

void TextInput::drawCharacterOnPath(const Render::RenderObject& context, const PathPlacement& path,
                                    std::unique_ptr<Media::ResourceBuffer> image, std::int32_t index, float time,
                                    float x, float y, float z) {
  AnchorServices* anchors = neighbours().anchors;
  if (anchors == nullptr || !context.object) return;
  const auto w = static_cast<float>(image->width), h = static_cast<float>(image->height);
  const float along = path.vertical ? y : x;
  const float fractions[2] = {std::clamp(along / path.length, 0.0f, 1.0f),
                              std::clamp(((path.vertical ? h : w) + along) / path.length, 0.0f, 1.0f)};
  OutputView at[2];
  for (int k = 0; k < 2; ++k) {
    const Effect::ObjectTiming& object = *context.object;
    Render::RenderObject probe = context;
    probe.framePosition = static_cast<double>(object.end - object.start) * fractions[k] + object.start;
    probe.frame = static_cast<std::int32_t>(std::floor(probe.framePosition));
    Render::SectionTime::set(probe.section, object, probe.frame, probe.framePosition);
    at[k] = anchors->getOutputView(probe);
  }
  float sideX = path.vertical ? x + path.side : 0.0f;
  float sideY = path.vertical ? 0.0f : y + path.side;
  float angle = 0;
  if (at[1].x != at[0].x || at[1].y != at[0].y) {
    const float a = std::atan2(at[1].y - at[0].y, at[1].x - at[0].x);
    const float s = path.vertical ? sideX : sideY;
    if (path.vertical) {
      sideX = std::sin(a) * s, sideY = -std::cos(a) * s;
      angle = a - 1.5707964f;
    } else {
      sideX = -std::sin(a) * s, sideY = std::cos(a) * s;
      angle = a;
    }
  }
  Render::RenderObject character = characterContext(context, index, time);
  character.ox += sideX + at[0].x;
  character.oy += sideY + at[0].y;
  character.oz += at[0].z + z;
  character.rz += angle * 57.295776f;
  character.placementPositionDone = true;
  filterAndOutput(character, std::move(image));
}

std::wstring TextInput::getDisplayName() {
  const std::wstring& shown = text.value;
  if (shown.empty()) return EffectBase::getDisplayName();
  // The label counts UTF-16 units, as the text's users see its length.
  std::wstring label;
  std::size_t units = 0;
  bool cut = false;
  for (wchar_t c : shown) {
    const std::size_t width = static_cast<std::uint32_t>(c) > 0xFFFF ? 2 : 1;
    if (units + width > kLabelUnits) {
      cut = true;
      break;
    }
    units += width;
    if (c == L'\n') label += L'\u23CE';
    else if (static_cast<std::uint32_t>(c) < 32) label += L' ';
    else label += c;
  }
  if (cut) label += L"...";
  return label;
}

bool TextInput::isSupportedFile(const std::wstring& path) {
  return System::FileName::getExtension(path) == L"txt";
}

void TextInput::updateItemState() { alongPath.enabled = perCharacter.value; }

bool TextInput::fitObjectLength(const NotifyEvent& event) {
  if (!autoLength.value || speed.movement != defaultNoMove || event.object == nullptr || event.section == nullptr ||
      !event.object->boundaries.empty())
    return false;
  double seconds = 0;
  try {
    // Scripts run without a render here.
    const std::wstring laidOut = expandScript(nullptr);
    const std::unique_ptr<Media::TextDraw> drawer = prepareDrawer(nullptr, laidOut);
    drawer->drawLines(nullptr);
    seconds = drawer->displayClock;
  } catch (const std::exception& e) {
    System::Log::warn("Effect::TextInput::fitObjectLength", "%s", e.what());
    return false;
  }
  const auto& scene = event.section->getScene();
  if (!(seconds > 0) || scene.scale <= 0) return false;
  const std::int32_t frames = roundToInt32(static_cast<double>(scene.rate) * seconds / scene.scale);
  setObjectLength(event, frames, event.code == kNotifyStartMoved, event.code == kNotifyItemChanged, true);
  return true;
}

bool TextInput::notifyEvent(NotifyEvent& event) {
  switch (event.code) {
    case kNotifyItemChanged:
      if (event.item == &perCharacter) {
        if (event.section != nullptr) {
          event.section->settingsRebuild = true;
          event.section->timeWindow = event.section->colorWindow = event.section->textWindow = true;
        }
        return true;
      }
      return fitObjectLength(event);
    case kNotifyStartMoved:
    case kNotifyEndMoved:
      return fitObjectLength(event);
    case kNotifyFileDropped: {
      std::wstring content;
      if (event.path == nullptr || !System::File::read(event.path, content)) {
        Edit::postError(L"ファイルの読み込みに失敗しました");
        return false;
      }
      text.value = std::move(content);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace Effect

#include "effects/text_input.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "edit/edit_service.h"
#include "edit/project_dialogs.h"
#include "effects/object_time.h"
#include "media/gpu_image.h"
#include "media/text_draw.h"
#include "system/file.h"
#include "system/file_name.h"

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
  const std::wstring laidOut = text.value;
  if (laidOut.empty()) return nullptr;
  const std::unique_ptr<Media::TextDraw> drawer = prepareDrawer(&context, laidOut);
  drawer->drawLines(nullptr);
  const double width = std::ceil(drawer->maxX + drawer->marginLeft + drawer->marginRight);
  const double height = std::ceil(drawer->maxY + drawer->marginTop + drawer->marginBottom);
  if (!(width >= 1 && height >= 1)) return nullptr;
  auto image = std::make_unique<Media::ResourceBuffer>(static_cast<std::uint32_t>(std::min(width, 16384.0)),
                                                       static_cast<std::uint32_t>(std::min(height, 16384.0)));
  const float transparent[4] = {0, 0, 0, 0};
  image->clear(transparent);
  const Alignment place = currentAlignment();
  context.cx = static_cast<float>(width) * place.anchorX;
  context.cy = static_cast<float>(height) * place.anchorY;
  drawer->draw(*image);
  return image;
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
      return false;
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

#include "effects/text_input.h"

#include "edit/edit_service.h"
#include "edit/project_dialogs.h"
#include "system/file.h"
#include "system/file_name.h"

namespace Effect {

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

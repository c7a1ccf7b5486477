// Files dragged over the preview and dropped on it: a language file sets
// the language, a project opens, anything else becomes objects at the
// current frame on the first free layers from the timeline's top layer,
// up to a file that nothing reads, which the drop names.
#include <algorithm>
#include <exception>
#include <string>

#include "component/file_drop.h"
#include "component/preview_component.h"
#include "dialog/message_box.h"
#include "edit/edit_command.h"
#include "edit/scene.h"
#include "effect/effect_service.h"
#include "effect/neighbours.h"
#include "system/file_name.h"
#include "system/log.h"
#include "system/translate_service.h"
#include "window/tooltip.h"

namespace Component {

namespace {

// What a drop of these files does, as its tooltip.
const wchar_t* dropHint(const std::wstring& first) {
  const std::wstring extension = System::FileName::getExtension(first);
  if (extension == L"tvl2") return L"言語ファイルを設定";
  if (extension == L"tvp2") return L"プロジェクトを開く";
  return isObjectFile(first) ? L"レイヤーに追加" : kUnsupportedFileHint;
}

}  // namespace

bool PreviewEditComponent::procDragOver(std::int32_t, std::int32_t, Window::DropInfo& info) {
  if (info.files.empty()) return false;
  Window::ToolTips::showAtCursor(dropHint(info.files.front()), -1);
  return true;
}

std::int32_t PreviewEditComponent::firstFreeLayer() const {
  const Edit::Scene& scene = *editService_->getCurrentScene();
  std::int32_t layer = std::max(scene.displayLayer, 0);
  while (layer < Edit::kFileLayerLimit && scene.getLayerObjectList(layer).findObjectAtFrame(scene.currentFrame)) ++layer;
  return layer;
}

bool PreviewEditComponent::procDrop(std::int32_t, std::int32_t, Window::DropInfo& info) {
  if (info.files.empty() || !editService_->getCurrentScene()) return false;
  const std::wstring& first = info.files.front();
  const std::wstring extension = System::FileName::getExtension(first);
  if (extension == L"tvl2") {
    // A file that cannot be installed is the user's to hear about; it must
    // not end the program.
    try {
      if (Translate::TranslateService* translate = Translate::TranslateService::Get()) translate->registerLanguageFile(first);
    } catch (const std::exception& e) {
      Dialog::showException(e);
    }
    return true;
  }
  if (extension == L"tvp2") return editService_->loadProject(first, true, true);
  const std::int32_t frame = editService_->getCurrentScene()->currentFrame;
  std::int32_t layer = firstFreeLayer();
  Effect::EffectService* effects = Effect::EffectService::Get();
  for (const std::wstring& path : info.files) {
    if (System::FileName::getExtension(path) == L"object") {
      editService_->loadObjectAlias(path, layer++, frame);
      continue;
    }
    const wchar_t* input = effects != nullptr ? effects->getInputEffectName(path) : nullptr;
    if (input == nullptr) {
      Effect::postUnsupportedFile(path, 0);
      return false;
    }
    Edit::EditCommand::createObjectFromFile(input, layer++, frame, path);
  }
  return true;
}

}  // namespace Component

#include "effect/neighbours.h"

#include "system/event_service.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/notice.h"
#include "system/translate_service.h"

namespace Effect {

void postUnsupportedFile(const std::wstring& path, std::int32_t kind) {
  MediaFileServices* files = neighbours().files;
  const std::wstring detail = files != nullptr ? files->describeOpenFailure(path, kind) : System::displayPath(path);
  std::wstring text = Translate::translate(Translate::Table::Message, L"このファイルには対応していません");
  if (!detail.empty()) text += L"\n" + detail;
  if (!Event::EventService::postError(text)) System::Notice::showError(text);
}

Neighbours& neighbours() {
  static Neighbours installed;
  return installed;
}

std::unique_ptr<EffectScriptInstance> MovementScriptPlugin::createEffectInstance(ScriptEffect&,
                                                                                 Render::RenderObject*) {
  throw System::makeException("Effect::MovementScriptPlugin::createEffectInstance", "not implement.");
}

std::shared_ptr<ScriptEffect> ScriptServices::createScriptEffect(const ScriptEffect&) { return nullptr; }

}  // namespace Effect

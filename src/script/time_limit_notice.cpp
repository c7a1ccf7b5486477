#include "script/time_limit_notice.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "edit/edit_service.h"
#include "edit/neighbours.h"
#include "edit/object.h"
#include "effect/effect_base.h"
#include "effect/script_effect.h"
#include "platform/os/ui_thread.h"
#include "plugin/output_service.h"
#include "script/script_instance.h"
#include "system/log.h"
#include "system/notice.h"
#include "system/text.h"
#include "system/translate_service.h"

namespace Plugin {

namespace {

std::wstring message(const wchar_t* text) { return Translate::translate(Translate::Table::Message, text); }

// "Layer 2 : name [31 - 120]" and "Script : name", frames counted from 1 as
// the footer counts them.
std::wstring describe(const ScriptPluginInstance& run, const std::shared_ptr<Edit::Object>& object) {
  std::wstring text = message(L"スクリプトの実行時間が制限を超えました");
  const Edit::EditService* edit = Edit::EditService::Get();
  if (object != nullptr && !object->effects.empty()) {
    const std::wstring layer = edit != nullptr ? edit->getLayerName(object->layer) : std::to_wstring(object->layer + 1);
    text += L"\n" + layer + L" : " + object->effects.front()->getDisplayName() +
            System::format(L" [%d - %d]", object->start + 1, object->end + 1);
  }
  if (run.scriptSource != nullptr) text += L"\n" + message(L"スクリプト") + L" : " + run.scriptSource->name;
  return text;
}

// The objects named since the project last changed, and whether a box is
// up.
struct Reported {
  std::mutex mutex;
  std::uint64_t changes = 0;
  std::vector<std::weak_ptr<Edit::Object>> objects;
  bool showing = false;
};
Reported& reported() {
  static Reported state;
  return state;
}

// Whether the object may be named now; it is then taken as named.
bool takeTurn(const std::shared_ptr<Edit::Object>& object) {
  Reported& r = reported();
  const Edit::EditService* edit = Edit::EditService::Get();
  const std::uint64_t changes = edit != nullptr ? edit->getChangeCount() : 0;
  std::lock_guard lock(r.mutex);
  if (changes != r.changes) {
    r.objects.clear();
    r.changes = changes;
  }
  std::erase_if(r.objects, [](const std::weak_ptr<Edit::Object>& o) { return o.expired(); });
  const bool named = std::any_of(r.objects.begin(), r.objects.end(),
                                 [&object](const std::weak_ptr<Edit::Object>& o) { return o.lock() == object; });
  if (named || r.showing) return false;
  r.objects.push_back(object);
  r.showing = true;
  return true;
}

// Held by the box's task: the next box may come once the task has run,
// or was dropped unrun.
struct BoxTurn {
  BoxTurn() = default;
  BoxTurn(const BoxTurn&) = delete;
  BoxTurn& operator=(const BoxTurn&) = delete;
  ~BoxTurn() {
    std::lock_guard lock(reported().mutex);
    reported().showing = false;
  }
};

}  // namespace

void reportTimeLimit(const ScriptPluginInstance& run) {
  const std::shared_ptr<Edit::Object> object =
      run.frameContext != nullptr ? run.frameContext->currentObject : std::shared_ptr<Edit::Object>();
  OutputService* output = OutputService::Get();
  if (output != nullptr && output->isSaving()) {
    output->stopWithError(describe(run, object));
    return;
  }
  // A run outside a render has no object to name; its log line serves.
  if (object == nullptr || !takeTurn(object)) return;
  Platform::UiThread::post([text = describe(run, object), turn = std::make_shared<BoxTurn>()] {
    if (Edit::PlayerServices* player = Edit::neighbours().player) player->stop(false);
    System::Notice::showError(text);
  });
}

}  // namespace Plugin

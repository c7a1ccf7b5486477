#include "script/script_failure_notice.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "edit/edit_service.h"
#include "edit/neighbours.h"
#include "edit/object.h"
#include "edit/shown_frames.h"
#include "effect/effect_base.h"
#include "effect/script_effect.h"
#include "platform/os/ui_thread.h"
#include "plugin/output_service.h"
#include "script/run_bounds.h"
#include "script/script_instance.h"
#include "system/notice.h"
#include "system/text.h"
#include "system/translate_service.h"

namespace Plugin {

std::optional<ScriptMessage> splitScriptMessage(const std::string& message) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  const auto isControl = [](char c) { return static_cast<unsigned char>(c) < 32; };
  // The chunk name: up to the "]" that closes the first "[".
  std::size_t pos = 0;
  int depth = 0;
  for (; pos < message.size(); ++pos) {
    if (message[pos] == '[') {
      ++depth;
    } else if (message[pos] == ']') {
      if (depth-- == 1) {
        ++pos;
        break;
      }
    }
  }
  if (pos >= message.size() || message[pos] != ':') return std::nullopt;
  ++pos;
  while (pos < message.size() && isBlank(message[pos])) ++pos;
  const std::size_t numberStart = pos;
  while (pos < message.size() && message[pos] != ':' && !isControl(message[pos])) ++pos;
  std::size_t numberEnd = pos;
  while (numberEnd > numberStart && isBlank(message[numberEnd - 1])) --numberEnd;
  if (pos < message.size() && message[pos] == ':') ++pos;
  while (pos < message.size() && static_cast<unsigned char>(message[pos]) > ' ') ++pos;
  if (pos < message.size() && message[pos] == ' ') ++pos;
  ScriptMessage split;
  split.text = message.substr(pos);
  int line = 0;
  if (split.text.empty() || !System::parseInt(message.substr(numberStart, numberEnd - numberStart), line))
    return std::nullopt;
  split.line = line;
  return split;
}

namespace {

std::wstring message(const wchar_t* text) { return Translate::translate(Translate::Table::Message, text); }

bool isTimeLimit(const std::string& failure) { return failure.find(kTimeLimitMessage) != std::string::npos; }

// "Script : name" in the interface language: a built-in object's script
// carries its effect's name.
std::wstring scriptLine(const ScriptPluginInstance& run) {
  return message(L"スクリプト") + L" : " +
         Translate::translate(Translate::Table::Effect, run.scriptSource->name.c_str());
}

// "Line 1 : attempt to ...", or the whole message when it names no line.
std::wstring errorLine(const std::string& failure) {
  const std::optional<ScriptMessage> split = splitScriptMessage(failure);
  if (!split) return System::toWide(failure);
  return message(L"行") + L" " + std::to_wstring(split->line) + L" : " + System::toWide(split->text);
}

bool named(const std::shared_ptr<Edit::Object>& object) { return object != nullptr && !object->effects.empty(); }

// The box's text: what failed, the object with its frames, the script and,
// for an error, its line.
std::wstring describe(const ScriptPluginInstance& run, const std::shared_ptr<Edit::Object>& object,
                      const std::string& failure) {
  const bool timeLimit = isTimeLimit(failure);
  std::wstring text = message(timeLimit ? L"スクリプトの実行時間が制限を超えました" : L"スクリプトの実行でエラーが発生しました");
  if (named(object)) text += L"\n" + Edit::shownObjectWithFrames(*object);
  if (run.scriptSource != nullptr) text += L"\n" + scriptLine(run);
  if (!timeLimit) text += L"\n" + errorLine(failure);
  return text;
}

// The failures named, each with its object, and whether a box is up. An
// error is told apart by its text: one named is not named again while its
// text stays (typing in a failing block would raise a box at every key),
// another text is another failure. The time limit, whose text never
// changes, is named again after a change to the project. Another project
// brings other objects, which are named anew.
struct Told {
  std::weak_ptr<Edit::Object> object;
  std::string failure;        // the error's text; empty for the time limit
  std::uint64_t changes = 0;  // the project's changes when the time limit was named
};
struct Reported {
  std::mutex mutex;
  std::vector<Told> failures;
  bool showing = false;
};
Reported& reported() {
  static Reported state;
  return state;
}

// Whether the object's failure may be named now; it is then taken as
// named.
bool takeTurn(const std::shared_ptr<Edit::Object>& object, const std::string& failure) {
  const bool timeLimit = isTimeLimit(failure);
  const Edit::EditService* edit = Edit::EditService::Get();
  Told told{object, timeLimit ? std::string() : failure, timeLimit && edit != nullptr ? edit->getChangeCount() : 0};
  Reported& r = reported();
  std::lock_guard lock(r.mutex);
  if (r.showing) return false;
  const auto same = [&](const Told& other) { return other.object.lock() == object && other.failure == told.failure; };
  std::erase_if(r.failures, [&](const Told& other) {
    return other.object.expired() || (timeLimit && same(other) && other.changes != told.changes);
  });
  if (std::any_of(r.failures.begin(), r.failures.end(), same)) return false;
  r.failures.push_back(std::move(told));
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

// During an export: a time limit stops it, an error is kept for its end.
void reportToExport(OutputService& output, const ScriptPluginInstance& run, const std::shared_ptr<Edit::Object>& object,
                    const std::string& failure) {
  if (isTimeLimit(failure)) {
    output.stopWithError(describe(run, object, failure));
    return;
  }
  if (!named(object) || run.frameContext == nullptr) return;
  std::wstring detail = run.scriptSource != nullptr ? scriptLine(run) + L"\n" : std::wstring();
  detail += errorLine(failure);
  output.noteMissingPart(object.get(), OutputService::Missing::ScriptFailed, Edit::shownObjectName(*object), detail,
                         run.frameContext->frame);
}

}  // namespace

void reportScriptFailure(const ScriptPluginInstance& run, const std::string& failure) {
  const std::shared_ptr<Edit::Object> object =
      run.frameContext != nullptr ? run.frameContext->currentObject : std::shared_ptr<Edit::Object>();
  OutputService* output = OutputService::Get();
  if (output != nullptr && output->isSaving()) return reportToExport(*output, run, object, failure);
  if (object == nullptr || !takeTurn(object, failure)) return;
  Platform::UiThread::post([text = describe(run, object, failure), turn = std::make_shared<BoxTurn>()] {
    System::Notice::afterQuestions([text, turn] {
      if (Edit::PlayerServices* player = Edit::neighbours().player) player->stop(false);
      System::Notice::showError(text);
    });
  });
}

}  // namespace Plugin

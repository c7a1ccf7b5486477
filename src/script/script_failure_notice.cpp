#include "script/script_failure_notice.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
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
  return message(L"スクリプト") + L" : " + run.scriptSource->shownName();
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

// The box's text on one line of the status bar.
std::wstring noteText(std::wstring text) {
  for (std::size_t at = text.find(L'\n'); at != std::wstring::npos; at = text.find(L'\n', at))
    text.replace(at, 1, L"  ");
  return text;
}

// What tells one error of an object from another: its line and text. The
// chunk name carries the code, which changes at every key.
std::string failureKey(const std::string& failure, bool timeLimit) {
  if (timeLimit) return {};
  const std::optional<ScriptMessage> split = splitScriptMessage(failure);
  return split ? std::to_string(split->line) + ":" + split->text : failure;
}

std::uint64_t projectChanges() {
  const Edit::EditService* edit = Edit::EditService::Get();
  return edit != nullptr ? edit->getChangeCount() : 0;
}

struct Failure {
  std::weak_ptr<Edit::Object> object;
  std::string key;            // empty for the time limit
  bool timeLimit = false;
  std::uint64_t changes = 0;  // the project's changes when it ran
  std::wstring text;          // the box's
};

// The object whose code is being typed.
struct Typing {
  std::weak_ptr<Edit::Object> object;
  std::uint64_t since = 0;           // the project's changes after its last typed change
  std::optional<Failure> failure;    // its latest
  bool noted = false;                // the status bar shows it
  // Whether its failure comes from the code as last typed.
  bool failing() const { return failure && failure->changes >= since; }
};
// A failure named. The time limit, whose text never changes, is named
// again after a change to the project. Another project brings other
// objects, which are named anew.
struct Told {
  std::weak_ptr<Edit::Object> object;
  std::string key;
  std::uint64_t changes = 0;  // when it was named
  std::uint64_t seen = 0;     // when a render last sent it on
};
// The failures named and the typing.
struct Notices {
  std::mutex mutex;
  std::vector<Told> told;
  Typing typing;
};
Notices& notices() {
  static Notices state;
  return state;
}

// The entry naming the failure, if any (under the mutex).
Told* findTold(Notices& n, const std::shared_ptr<Edit::Object>& object, const Failure& failure) {
  const auto same = [&](const Told& other) { return other.object.lock() == object && other.key == failure.key; };
  std::erase_if(n.told, [&](const Told& other) {
    return other.object.expired() || (failure.timeLimit && same(other) && other.changes != failure.changes);
  });
  const auto found = std::find_if(n.told.begin(), n.told.end(), same);
  return found != n.told.end() ? &*found : nullptr;
}

// Whether a box told for the object is still wanted when its turn comes:
// not for an object gone or being typed into. Playback stops for it.
std::function<bool()> stillDue(std::weak_ptr<Edit::Object> failed) {
  return [failed = std::move(failed)] {
    const std::shared_ptr<Edit::Object> object = failed.lock();
    if (object == nullptr) return false;
    {
      std::lock_guard lock(notices().mutex);
      if (notices().typing.object.lock() == object) return false;
    }
    if (Edit::PlayerServices* player = Edit::neighbours().player) player->stop(false);
    return true;
  };
}

// What the user is told of the failure (user-interface thread).
void arrive(Failure failure) {
  Notices& n = notices();
  std::unique_lock lock(n.mutex);
  const std::shared_ptr<Edit::Object> object = failure.object.lock();
  if (object == nullptr) return;
  Typing& typing = n.typing;
  if (typing.object.lock() == object) {
    if (typing.failure && typing.failure->changes > failure.changes) return;
    typing.failure = std::move(failure);
    if (!typing.failing()) return;
    typing.noted = true;
    const std::wstring note = noteText(typing.failure->text);
    lock.unlock();
    System::Notice::showNote(note);
    return;
  }
  if (findTold(n, object, failure) != nullptr) return;
  n.told.push_back({failure.object, failure.key, failure.changes, failure.changes});
  lock.unlock();
  // A later failure of the object that comes while this one waits takes
  // its place.
  System::Notice::tell({System::Notice::Box::Kind::Error, std::move(failure.text), {}, object.get(),
                        stillDue(failure.object)});
}

// Ends the typing when it is the object's (or its object is gone): the
// note goes, and with raise a failure of the code as last typed is named.
void endTyping(const std::shared_ptr<Edit::Object>& object, bool raise) {
  Notices& n = notices();
  std::optional<Failure> left;
  bool noted = false;
  {
    std::lock_guard lock(n.mutex);
    if (n.typing.object.lock() != object) return;
    if (n.typing.failing()) left = std::move(n.typing.failure);
    noted = n.typing.noted;
    n.typing = {};
  }
  if (noted) System::Notice::showNote(L"");
  if (raise && left) Platform::UiThread::post([failure = std::move(*left)]() mutable { arrive(std::move(failure)); });
}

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
  if (object == nullptr) return;
  const bool timeLimit = isTimeLimit(failure);
  Failure reported{object, failureKey(failure, timeLimit), timeLimit, projectChanges(), {}};
  {
    // A failure named already is sent on once for each state of the
    // project, not at every frame: it may be the code being typed.
    Notices& n = notices();
    std::lock_guard lock(n.mutex);
    if (Told* named = findTold(n, object, reported)) {
      if (named->seen == reported.changes) return;
      named->seen = reported.changes;
    }
  }
  reported.text = describe(run, object, failure);
  // With the other failures of the frame: one box names them together.
  System::Notice::post([reported = std::move(reported)]() mutable { arrive(std::move(reported)); });
}

void scriptFrameShown() {
  Notices& n = notices();
  {
    std::lock_guard lock(n.mutex);
    if (!n.typing.noted || n.typing.failing()) return;
    n.typing.noted = false;
  }
  System::Notice::showNote(L"");
}

TypedCode::~TypedCode() { endTyping(object_.lock(), false); }

void TypedCode::typed(const std::shared_ptr<Edit::Object>& object) {
  object_ = object;
  std::shared_ptr<Edit::Object> previous;
  {
    std::lock_guard lock(notices().mutex);
    previous = notices().typing.object.lock();
  }
  if (previous != object) endTyping(previous, true);
  std::lock_guard lock(notices().mutex);
  notices().typing.object = object;
  notices().typing.since = projectChanges();
}

void TypedCode::ended() { endTyping(std::exchange(object_, {}).lock(), true); }

}  // namespace Plugin

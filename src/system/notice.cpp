#include "system/notice.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "platform/os/ui_thread.h"
#include "system/log.h"
#include "system/neighbours.h"
#include "system/text.h"
#include "system/translate_service.h"

namespace System::Notice {

namespace {
void toStandardError(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

// The questions open and the tasks that wait for their answers; the
// user-interface thread's alone.
struct Questions {
  int open = 0;
  std::vector<std::function<void()>> held;
};
Questions& questions() {
  static Questions state;
  return state;
}

// The log says what the box says, in the interface's language.
void logAndShowError(const std::wstring& shown) {
  Log::errorW("Dialog::showError", L"show error dialog.\n%s", shown.c_str());
  if (auto box = neighbours().showError) return box(shown);
  toStandardError(toUtf8(shown));
}
}  // namespace

void showException(const std::string& text) {
  Log::error("Dialog::showException", "show exception dialog.\n%s", text.c_str());
  if (auto box = neighbours().showException) return box(text);
  toStandardError(text);
}

void showError(const std::wstring& text) { logAndShowError(text); }

void showTranslatedError(const std::wstring& text) {
  logAndShowError(Translate::translate(Translate::Table::Message, text.c_str()));
}

void showWarning(const std::wstring& text, const std::wstring& caption) {
  if (auto box = neighbours().showWarning) return box(text, caption);
  Log::warnW("System::Notice::showWarning", L"[%s] %s", caption.c_str(), text.c_str());
}

void postWarning(const std::wstring& text) {
  static constexpr const wchar_t* kCaption = L"Tavren Montax2";
  if (!Platform::UiThread::post([text] { showWarning(text, kCaption); })) showWarning(text, kCaption);
}

void showNote(const std::wstring& text) {
  if (auto note = neighbours().showNote) note(text);
}

Question::Question() { ++questions().open; }

Question::~Question() {
  Questions& q = questions();
  if (--q.open > 0) return;
  // Posted, not run here: the code that asked goes on with the answer first.
  for (std::function<void()>& task : std::exchange(q.held, {})) Platform::UiThread::post(std::move(task));
}

void afterQuestions(std::function<void()> task) {
  Questions& q = questions();
  if (q.open == 0) return task();
  q.held.push_back(std::move(task));
}

}  // namespace System::Notice

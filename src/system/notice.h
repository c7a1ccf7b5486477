#pragma once
// How the system shows an exception or an error text to the user. Both log
// first ("show exception dialog.\n%s", "show error dialog.\n%s"), then go to
// the boxes installed in the system's port (system/neighbours.h); without
// them the text goes to standard error, or a warning to the log, so nothing
// ever blocks where no user interface exists.
//
// A box that comes on its own (a failing script's) must not cover a
// question the user is asked: it waits until the question is answered.
#include <functional>
#include <string>

namespace System::Notice {

void showException(const std::string& text);
void showError(const std::wstring& text);
// The same, but the box and its log line show the text's translation from
// the "Message" table while a language file is loaded.
void showTranslatedError(const std::wstring& text);
// The warning box with an OK button.
void showWarning(const std::wstring& text, const std::wstring& caption);
// The same with the program's name for caption, from any thread: posted to
// the user-interface thread, or shown at once where there is none.
void postWarning(const std::wstring& text);
// Tells the text in the status bar, where the user sees it without being
// interrupted, until another note; the empty text takes it away. It is not
// logged: the caller logs what it tells. User-interface thread only.
void showNote(const std::wstring& text);

// A question is open while one of these lives (user-interface thread).
class Question {
 public:
  Question();
  ~Question();
  Question(const Question&) = delete;
  Question& operator=(const Question&) = delete;
};

// Runs the task now when no question is open, else holds it and posts it
// to the user-interface thread once the last open question is answered.
// User-interface thread only.
void afterQuestions(std::function<void()> task);

}  // namespace System::Notice

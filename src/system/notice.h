#pragma once
// How the system shows an exception or an error text to the user. Both log
// first ("show exception dialog.\n%s", "show error dialog.\n%s"), then go to
// the boxes installed in the system's port (system/neighbours.h); without
// them the text goes to standard error, or a warning to the log, so nothing
// ever blocks where no user interface exists.
#include <string>

namespace System::Notice {

void showException(const std::string& text);
void showError(const std::wstring& text);
// The same, but the box and its log line show the text's translation from
// the "Message" table while a language file is loaded.
void showTranslatedError(const std::wstring& text);
// The warning box with an OK button.
void showWarning(const std::wstring& text, const std::wstring& caption);

}  // namespace System::Notice

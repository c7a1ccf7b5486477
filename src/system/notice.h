#pragma once
// How the system shows an exception or an error text to the user. Both log
// first ("show exception dialog.\n%s", "show error dialog.\n%s"); the dialog
// toolkit installs the boxes. Until it does, the text goes to standard error,
// so nothing ever blocks where no user interface exists.
#include <string>

namespace System::Notice {

using ExceptionPresenter = void (*)(const std::string& text);
using ErrorPresenter = void (*)(const std::wstring& text);
using WarningPresenter = void (*)(const std::wstring& text, const std::wstring& caption);

void setExceptionPresenter(ExceptionPresenter presenter);
void setErrorPresenter(ErrorPresenter presenter);
// The warning box (OK button). Until the user-interface layer installs one,
// a warning is logged: it never blocks, so it cannot stall a test run.
void setWarningPresenter(WarningPresenter presenter);

void showException(const std::string& text);
void showError(const std::wstring& text);
void showWarning(const std::wstring& text, const std::wstring& caption);

}  // namespace System::Notice

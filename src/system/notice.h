#pragma once
// How the system shows an exception or an error text to the user. Both log
// first ("show exception dialog.\n%s", "show error dialog.\n%s"); the dialog
// toolkit installs the boxes. Until it does, the text goes to standard error,
// so nothing ever blocks where no user interface exists.
#include <string>

namespace System::Notice {

using ExceptionPresenter = void (*)(const std::string& text);
using ErrorPresenter = void (*)(const std::wstring& text);

void setExceptionPresenter(ExceptionPresenter presenter);
void setErrorPresenter(ErrorPresenter presenter);

void showException(const std::string& text);
void showError(const std::wstring& text);

}  // namespace System::Notice

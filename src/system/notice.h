#pragma once
// How system code shows an exception or an error text to the user. The
// dialog toolkit installs its error boxes; until then both are logged.
#include <string>

namespace System::Notice {

using ExceptionPresenter = void (*)(const std::string& text);
using ErrorPresenter = void (*)(const std::wstring& text);

void setExceptionPresenter(ExceptionPresenter presenter);
void setErrorPresenter(ErrorPresenter presenter);

void showException(const std::string& text);
void showError(const std::wstring& text);

}  // namespace System::Notice

#include "system/notice.h"

#include <atomic>

#include "system/log.h"

namespace System::Notice {

namespace {
std::atomic<ExceptionPresenter> g_exception{nullptr};
std::atomic<ErrorPresenter> g_error{nullptr};
}  // namespace

void setExceptionPresenter(ExceptionPresenter presenter) { g_exception.store(presenter); }
void setErrorPresenter(ErrorPresenter presenter) { g_error.store(presenter); }

void showException(const std::string& text) {
  if (auto presenter = g_exception.load()) return presenter(text);
  Log::error("System::Notice::showException", "show exception dialog.\n%s", text.c_str());
}

void showError(const std::wstring& text) {
  if (auto presenter = g_error.load()) return presenter(text);
  Log::errorW("System::Notice::showError", L"%s", text.c_str());
}

}  // namespace System::Notice

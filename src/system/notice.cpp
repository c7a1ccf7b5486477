#include "system/notice.h"

#include <atomic>

#include "system/log.h"

namespace System::Notice {

namespace {
std::atomic<ExceptionPresenter> g_exception{nullptr};
std::atomic<ErrorPresenter> g_error{nullptr};
std::atomic<WarningPresenter> g_warning{nullptr};
}  // namespace

void setExceptionPresenter(ExceptionPresenter presenter) { g_exception.store(presenter); }
void setErrorPresenter(ErrorPresenter presenter) { g_error.store(presenter); }
void setWarningPresenter(WarningPresenter presenter) { g_warning.store(presenter); }

void showException(const std::string& text) {
  if (auto presenter = g_exception.load()) return presenter(text);
  Log::error("System::Notice::showException", "show exception dialog.\n%s", text.c_str());
}

void showError(const std::wstring& text) {
  if (auto presenter = g_error.load()) return presenter(text);
  Log::errorW("System::Notice::showError", L"%s", text.c_str());
}

void showWarning(const std::wstring& text, const std::wstring& caption) {
  if (auto presenter = g_warning.load()) return presenter(text, caption);
  Log::warnW("System::Notice::showWarning", L"[%s] %s", caption.c_str(), text.c_str());
}

}  // namespace System::Notice

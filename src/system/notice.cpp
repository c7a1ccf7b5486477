#include "system/notice.h"

#include <atomic>
#include <cstdio>

#include "system/log.h"
#include "system/text.h"

namespace System::Notice {

namespace {
std::atomic<ExceptionPresenter> g_exception{nullptr};
std::atomic<ErrorPresenter> g_error{nullptr};
std::atomic<WarningPresenter> g_warning{nullptr};

void toStandardError(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}
}  // namespace

void setExceptionPresenter(ExceptionPresenter presenter) { g_exception.store(presenter); }
void setErrorPresenter(ErrorPresenter presenter) { g_error.store(presenter); }
void setWarningPresenter(WarningPresenter presenter) { g_warning.store(presenter); }

void showException(const std::string& text) {
  Log::error("Dialog::showException", "show exception dialog.\n%s", text.c_str());
  if (auto presenter = g_exception.load()) return presenter(text);
  toStandardError(text);
}

void showError(const std::wstring& text) {
  Log::errorW("Dialog::showError", L"show error dialog.\n%s", text.c_str());
  if (auto presenter = g_error.load()) return presenter(text);
  toStandardError(toUtf8(text));
}

void showWarning(const std::wstring& text, const std::wstring& caption) {
  if (auto presenter = g_warning.load()) return presenter(text, caption);
  Log::warnW("System::Notice::showWarning", L"[%s] %s", caption.c_str(), text.c_str());
}

}  // namespace System::Notice

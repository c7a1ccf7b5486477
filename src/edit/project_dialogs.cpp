#include "edit/project_dialogs.h"

#include "edit/neighbours.h"
#include "system/event_service.h"
#include "system/file.h"
#include "system/log.h"
#include "system/memory_budget.h"
#include "system/notice.h"
#include "system/translate_service.h"

namespace Edit {

namespace {

void stopPlayback() {
  if (PlayerServices* player = neighbours().player) player->stop(false);
}

std::wstring translateMessage(const wchar_t* text, const std::wstring& detail) {
  std::wstring shown = Translate::translate(Translate::Table::Message, text);
  if (!detail.empty()) shown += L"\n" + detail;
  return shown;
}

std::wstring fileDetail(const std::wstring& file, const std::exception& failure) {
  return System::displayPath(file) + L"\n" + System::failureReason(failure);
}

}  // namespace

bool showConfirm(const wchar_t* text) { return commandUi().showConfirm(text); }

void showError(const wchar_t* text, const std::wstring& detail) {
  stopPlayback();
  System::Notice::showError(translateMessage(text, detail));
}

void postError(const wchar_t* text, const std::wstring& detail) {
  const std::wstring translated = translateMessage(text, detail);
  if (!Event::EventService::postError(translated)) System::Notice::showError(translated);
}

void showError(const wchar_t* text, const std::wstring& file, const std::exception& failure) {
  showError(text, fileDetail(file, failure));
}

void postError(const wchar_t* text, const std::wstring& file, const std::exception& failure) {
  postError(text, fileDetail(file, failure));
}

void tellOpeningNeeds(const std::wstring& file, std::uint64_t needed, bool quiet) {
  if (needed <= System::MemoryBudget::getLimit()) return;
  const std::wstring detail = System::displayPath(file) + L"\n" + System::MemoryBudget::neededReason(needed);
  System::Log::warnW("Edit::tellOpeningNeeds", L"saved past the memory budget: %s", detail.c_str());
  // The work is saved: a warning, not an error.
  if (!quiet) {
    System::Notice::postWarning(
        translateMessage(L"保存しましたが、このファイルを開くにはメモリの上限を上げる必要があります", detail));
  }
}

void setStatus(const wchar_t* text) {
  if (ProjectDialogs* dialogs = neighbours().dialogs) dialogs->setStatus(text);
}

}  // namespace Edit

#pragma once
// The one budget of main memory that the program's large holdings are
// bounded by, so that no file can take the machine's memory: decoded
// pictures and movie frames take shares of it (media/memory_budget.h);
// reading a document may take the budget, by a measure of its text
// (system/document_measure.h), and building a project's objects from it
// the budget again, by a measure of what is built (edit/file_form.h).
// Both measures are counted from the file, never read off the heap, so
// that a file opens or is refused alike on every run, and its writer
// knows what opening it will need. The user sets the budget (the setting
// service keeps it), and every refusal names where.
#include <cstdint>
#include <string>

#include "system/exception.h"

namespace System::MemoryBudget {

// The budget in bytes: a quarter of the installed memory, at least 1 GiB,
// unless set. Setting 0 restores that. Setting it also sets the resident
// memory near which the heap gives its freed pages back
// (Platform::setResidentBound).
std::uint64_t getLimit();
void setLimit(std::uint64_t bytes);
// What the budget is when not set.
std::uint64_t getDefaultLimit();

// Where the user sets the budget: the menu, the dialog and its row, each
// translated ("設定 → キャッシュサイズの設定 → メモリの上限 [MB]").
constexpr const wchar_t* kSettingMenu = L"設定";
constexpr const wchar_t* kSettingDialog = L"キャッシュサイズの設定";
constexpr const wchar_t* kSettingRow = L"メモリの上限 [MB]";
std::wstring settingPlace();

// What a refused work needs of the budget in full, where it is known: the
// bytes (0: not known), and whether they are only the least it needs (a
// file's text, counted without what would be built from it).
struct Need {
  std::uint64_t bytes = 0;
  bool least = false;
};

// The reason of a refusal for the budget, in one line and the interface's
// language: "このプログラムが使えるメモリの上限を超えます (メモリの上限: <budget>;
// 設定場所: <settingPlace>)", or with a need known, neededReason's line.
std::wstring refusalReason(Need need = {});
// The refusal of what needs more than the budget, with that reason, at the
// place, with the note (the file, where it is known).
Exception makeRefusal(const char* place, const wchar_t* note = nullptr, Need need = {});

// While one lives on the thread, a failure for want of memory is a refusal
// that the code which opened it names where the user looks (left out, and
// told once): its exception is built without an ERROR line of its own, so
// that a frame refusing the same objects again and again does not fill
// the log with exceptions.
class NamedRefusals {
 public:
  NamedRefusals();
  ~NamedRefusals();
  NamedRefusals(const NamedRefusals&) = delete;
  NamedRefusals& operator=(const NamedRefusals&) = delete;
};
bool refusalsNamed();

// What opening a file that needs so many bytes of the budget is told, in
// one line and the interface's language: "開くのに必要なメモリ: [少なくとも ]<n> MB
// (メモリの上限: <budget>; 設定場所: <settingPlace>)"; n is rounded up, so a
// budget of n MB opens it. The budget is said in whole MB, or as less than
// one.
std::wstring neededReason(std::uint64_t bytes, bool least = false);

}  // namespace System::MemoryBudget

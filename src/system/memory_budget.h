#pragma once
// The one budget of main memory that the program's large holdings are
// bounded by, so that no file can take the machine's memory: decoded
// pictures and movie frames take shares of it (media/memory_budget.h);
// reading a document may take the budget, by a measure of its text
// (system/document_measure.h), and building a project's objects from it
// the budget again, by a measure of what is built (edit/file_form.h).
// Both measures are counted from the file, never read off the heap, so
// that a file opens or is refused alike on every run, and its writer
// knows before it saves.
#include <cstdint>

#include "system/exception.h"

namespace System::MemoryBudget {

// The budget in bytes: a quarter of the installed memory, at least 1 GiB,
// unless set. Setting 0 restores that.
std::uint64_t getLimit();
void setLimit(std::uint64_t bytes);

// The refusal of what needs more than the budget: "needs more memory than
// this program may take: more than <budget> MB", at the place, with the
// note (the file, where it is known).
Exception makeRefusal(const char* place, const wchar_t* note = nullptr);

}  // namespace System::MemoryBudget

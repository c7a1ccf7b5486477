#pragma once
// What opening a project file needs of the memory budget, found without
// opening it, for the refusal of a file past the budget to say what to set:
// the figure its writer gave (FileForm::neededToOpen), the most of the
// file's text measure and of what reading it builds, counted as the writer
// counts a project. Each object is built apart and let go under a bound of
// its own, so measuring takes no more than the budget: an object that alone
// passes it counts as the budget and a byte, and the figure is then the
// least opening needs. What the reader leaves out (a faulty object, a scene
// id below 0) is left out here too.
#include <cstdint>
#include <string>

#include "system/ini_file.h"
#include "system/memory_budget.h"

namespace Edit::ProjectMeasure {

// A document read whole, whose objects passed the budget as they were built.
System::MemoryBudget::Need ofDocument(const System::IniFile& document);

// A file whose text is past the budget, of that text measure: read in
// pieces, an object with the sections that follow it at a time (as the
// writer puts them), so that no more than an object's text is held. An
// effect section apart from its object's, or a file that cannot be read
// again, makes the figure the least opening needs.
System::MemoryBudget::Need ofFile(const std::wstring& path, std::uint64_t textMeasure);

}  // namespace Edit::ProjectMeasure

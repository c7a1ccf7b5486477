#pragma once
// Pieces shared by the writers and readers of project, alias and legacy
// object files.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "system/ini_file.h"
#include "system/memory_budget.h"

namespace System {
class File;
}
namespace Effect {
class EffectBase;
}
namespace Edit {
class Object;
}

namespace Edit::FileForm {

// "[name]" and CR LF.
void writeSection(System::File& file, std::string_view name);
// One formatted line (narrow printf) and CR LF.
void writeLine(System::File& file, const char* format, ...);
// "<base>.<index>".
std::string indexedName(std::string_view base, std::int64_t index);

// A scene's size or rate read from a file: 1 up to the maximum, else
// "invalid scene parameter." with the place and the key.
std::int32_t checkSceneValue(const System::IniFile::SectionRef& section, const char* key, std::int32_t value,
                             std::int32_t maximum, const char* place);
constexpr std::int32_t kMaxImageSide = 16384;

// Reading a project, alias or legacy object file is bounded by the memory
// it needs, not by a count: the document by the memory budget as it is
// read (System::IniFile::loadFile), and what is built from it by the budget
// again, since each object and effect takes kilobytes and a small file of
// a million would take gigabytes. A reader holds a BuildBound for its
// document while it builds from it; every scene, layer, object and effect
// made from the document counts, and past the budget count throws "ini
// file too large." with the file. Bounds nest, one a thread, the innermost
// for its own document.
class BuildBound {
 public:
  // Throws checkReadWhole's refusal when the document was not read whole.
  BuildBound(const System::IniFile& document, const char* place);
  ~BuildBound();
  BuildBound(const BuildBound&) = delete;
  BuildBound& operator=(const BuildBound&) = delete;

  // Counts a part made from the document, when a bound is held for it.
  static void count(const System::IniFile& document);
  // Throws when what was built has passed the budget: a reader that goes
  // on past a faulty object must not go on past this.
  void check() const;
  // Measures what was built and throws past the budget: at the end of the
  // building, so that the verdict does not hang on how much freed memory
  // the building found to reuse between two counts.
  void finish();

 private:
  const System::IniFile& document_;
  const char* place_;
  System::MemoryBudget::Meter meter_;
  bool exceeded_ = false;
  BuildBound* outer_;
};

// The frames of a "frame" value: at least two numbers ("not enough frame
// number list."), the last not before the first ("invalid frame number
// list."); both with the place.
std::vector<std::int32_t> readFrameList(const System::IniFile::VALUE& value, const char* place);

// Adds the effects of the sections "<base>.0", "<base>.1" ... to the
// object's chain, each after the anchor when one is given, with one value
// per section point; "no effect defined." with the place when there is no
// "<base>.0".
void loadEffectSections(Object& object, const System::IniFile& document, std::string_view base,
                        const Effect::EffectBase* anchor, const char* place);

// The folder part of a path with its separator ('\' or '/'), empty when
// the path has none.
std::wstring folderWithSeparator(const std::wstring& path);
// True when the path has a file name after its last separator.
bool hasFileName(const std::wstring& path);

}  // namespace Edit::FileForm

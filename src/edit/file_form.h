#pragma once
// Pieces shared by the writers and readers of project, alias and legacy
// object files.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "system/ini_file.h"

namespace System {
class File;
}
namespace Effect {
class EffectBase;
class EffectDefine;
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
// it needs, by measures counted from the file, not by a count: the
// document by its text as it is read (System::IniFile::loadFile), and what
// is built from it by the budget again, since each object and effect takes
// kilobytes and a small file of a million would take gigabytes. What is
// built counts by its parts: each scene the file names, each layer past a
// scene's first up to the last one it names (an alias's objects go where
// they are dropped), each object, and each effect by its items and the
// values they keep (one, or one a section point for an item that moves;
// the figures below, calibrated against what building them takes). A
// reader holds a BuildBound for its document while it builds from it and
// counts every part as it makes it; past the budget it throws the memory
// budget's refusal with the file. A writer counts what it writes the same
// way (neededToOpen): a save keeps the user's work whatever the budget,
// and says what opening it will need when that is past the budget. Bounds
// nest, one a thread, the innermost for its own document.
constexpr std::uint64_t kSceneBytes = 2048;
constexpr std::uint64_t kLayerBytes = 200;
constexpr std::uint64_t kObjectBytes = 256;
// An effect on an object of so many section points (the section count
// and one), with the values its items will keep there.
std::uint64_t effectBytes(const Effect::EffectBase& effect, std::size_t pointCount);
// An object with its effects, as a reader counts it.
std::uint64_t objectBytes(const Object& object);
// What opening a file takes of the budget: the most of its text's measure
// (System::File::textMeasure) and of what is built from it.
inline std::uint64_t neededToOpen(std::uint64_t textMeasure, std::uint64_t built) {
  return textMeasure > built ? textMeasure : built;
}

class BuildBound {
 public:
  // Throws checkReadWhole's refusal when the document was not read whole.
  BuildBound(const System::IniFile& document, const char* place);
  ~BuildBound();
  BuildBound(const BuildBound&) = delete;
  BuildBound& operator=(const BuildBound&) = delete;

  // Counts what a part made from the document added (and what it gave
  // back, a part it replaced), when a bound is held for it; throws past
  // the budget.
  static void count(const System::IniFile& document, std::uint64_t added, std::uint64_t released = 0);
  // Throws when what was built has passed the budget: a reader that goes
  // on past a faulty object must not go on past this.
  void check() const;
  bool exceeded() const { return exceeded_; }

 private:
  const System::IniFile& document_;
  const char* place_;
  std::uint64_t built_ = 0;
  bool exceeded_ = false;
  BuildBound* outer_;
};

// Sets an object's effects from a document's sections, as a reader does,
// and counts them on the document's bound as a writer counts the result:
// each effect once its section is read and before its values take the
// object's section points (settle), in place of what it was counted at
// before; one that a later section replaces or a control clears gives back
// what it was counted at. An output that a first input
// brings along counts once a section names it, or at finish() when none
// does.
class EffectMaker {
 public:
  EffectMaker(Object& object, const System::IniFile& document) : object_(object), document_(document) {}
  Effect::EffectBase& make(Effect::EffectDefine& define);
  void settle(const Effect::EffectBase& effect);
  void finish();

 private:
  void release(const Effect::EffectBase* effect);
  std::size_t pointCount() const;

  Object& object_;
  const System::IniFile& document_;
  std::unordered_map<const Effect::EffectBase*, std::uint64_t> counted_;
  const Effect::EffectBase* brought_ = nullptr;  // not named by a section yet
};

// The frames of a "frame" value: at least two numbers ("not enough frame
// number list."), the last not before the first ("invalid frame number
// list."); both with the place.
std::vector<std::int32_t> readFrameList(const System::IniFile::VALUE& value, const char* place);

// Where a project's object section puts its object, checked: its layer
// ("layer", "invalid layer index."), and its frames ("frame", from 0) from
// start to end with its section boundaries between.
struct ObjectPlace {
  std::int32_t layer;
  std::vector<std::int32_t> frames;

  std::vector<std::int32_t> boundaries() const { return {frames.begin() + 1, frames.end() - 1}; }
};
ObjectPlace readObjectPlace(const System::IniFile::SectionRef& values, const char* place);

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

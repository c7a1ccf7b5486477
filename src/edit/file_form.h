#pragma once
// Pieces shared by the writers and readers of project, alias and legacy
// object files.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "system/ini_file.h"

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

// The most sections a project or legacy object file is read with: each
// object and effect takes kilobytes in memory, so a small file of a million
// would take gigabytes. 100,000 objects of three effects fit.
constexpr std::size_t kMaxFileSections = 400000;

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

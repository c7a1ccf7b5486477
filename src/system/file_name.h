#pragma once
// Folder variables ("%AppData%", "%Log%" ...) and path operations. Paths
// written by this system use '/'; stored paths may use '\', and both are
// accepted as separators.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/file.h"

namespace System::FileName {

// Replaces a leading "%Name%" known to the folder table by its folder, at
// every place the same variable text occurs. Unknown variables and
// variables that do not start the path leave it unchanged. The first call
// builds the table.
void expandVariable(std::wstring& path);

// Builds the folder table: "%AppInstall%" is the executable's folder,
// "%AppData%" its "data" sub-folder when that is a directory, else the
// user's data folder + "/tavren2"; the nine others are sub-folders of
// "%AppData%". Creates "%AppData%" and those nine. Each call builds it anew.
void initializeVariableList();

// Tests only: the folder that stands for the executable's folder from the
// next initializeVariableList on; an empty text restores the real one.
void setInstallFolderForTesting(const std::wstring& folder);

// The one rule for separators: paths this system builds use '/', and a
// backslash is read as a separator too, because paths stored on Windows
// carry it.
bool isSeparator(wchar_t c);
// folder + "/" + name with exactly one separator between them, whatever
// the folder ends with; the name alone when the folder is empty.
std::wstring joinPath(const std::wstring& folder, const std::wstring& name);
// The path with every backslash turned into '/', for paths read from files.
std::wstring toSlashes(std::wstring path);
// The folder without trailing separators; a root stays "/".
std::wstring trimSeparators(std::wstring folder);
// True when the path starts at a root: a separator, or a drive letter, ':'
// and a separator as paths stored on Windows do.
bool isAbsolutePath(const std::wstring& path);

// The application data folders as the menus offer them: the item text and
// the folder variable.
struct DataFolder {
  const wchar_t* text;
  const wchar_t* variable;
};
extern const DataFolder kDataFolders[10];

// The text before the last separator; empty when there is none.
std::wstring getDirectory(const std::wstring& path);
// The text after the last separator: the whole path when there is none.
std::wstring getFileName(const std::wstring& path);
// The file name without folder and last extension.
std::wstring getBaseName(const std::wstring& path);
// The text after the last "." of the file name, ASCII letters lower-cased;
// empty when the file name has no ".".
std::wstring getExtension(const std::wstring& path);

// The path with its leading folder variable expanded and, when it is
// relative, the working folder in front, so that a name typed in a
// terminal still names the same file later and from anywhere.
std::wstring getFullPath(const std::wstring& path);

// folder + base + "_YYYY-MM-DD_hh-mm-ss-mmm" (local time) + "." + extension,
// expanded.
std::wstring makeTimestamped(const std::wstring& folder, const std::wstring& base, const std::wstring& extension);
// The "YYYY-MM-DD_hh-mm-ss-mmm" of a time as those names carry it, NUL
// ended. It allocates nothing, so a fatal-fault handler may use it too.
constexpr std::size_t kTimestampSize = 32;
void formatTimestamp(const Platform::LocalTime& time, char (&out)[kTimestampSize]);

// File-dialog filters: name and pattern parts, each ending with a NUL, the
// whole ending with an empty part; a pattern part holds patterns separated
// by ";". The pointer forms read up to that empty part.
std::vector<std::wstring> getFilterExtensions(std::wstring_view filter);
std::vector<std::wstring> getFilterExtensions(const wchar_t* filter);
// 1-based index of the first filter with a "*." pattern equal to the file's
// extension; 0 when none.
int findFilterIndex(std::wstring_view filter, const std::wstring& fileName);
int findFilterIndex(const wchar_t* filter, const std::wstring& fileName);
// The extension of the first "*." pattern of the filter at the 1-based
// index (0 takes the first); empty when there is none.
std::wstring getFilterDefaultExtension(std::wstring_view filter, int index);
std::wstring getFilterDefaultExtension(const wchar_t* filter, int index);

}  // namespace System::FileName

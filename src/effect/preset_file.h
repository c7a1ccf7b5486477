#pragma once
// The line format shared by movement-parameter presets and palettes:
// "key=value" lines; empty lines and lines beginning with ";" are comments.
#include <string>
#include <utility>
#include <vector>

namespace System {
class File;
}

namespace Effect::PresetFile {

// The lines that split at "=" into exactly two parts, in file order; false
// when the file cannot be read.
bool readKeyValueLines(const std::wstring& path, std::vector<std::pair<std::string, std::string>>& lines);

// Writes a whole file in one replacement: the path is expanded, the log line
// "<format> : <path>" names it before expansion.
void saveLines(const char* tag, const wchar_t* logFormat, const std::wstring& path, const std::string& text);

}  // namespace Effect::PresetFile

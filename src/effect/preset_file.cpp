#include "effect/preset_file.h"

#include "effect/system_access.h"
#include "system/file.h"
#include "system/log.h"
#include "system/string_util.h"

namespace Effect::PresetFile {

bool readKeyValueLines(const std::wstring& path, std::vector<std::pair<std::string, std::string>>& lines) {
  std::string bytes;
  if (!System::readFileBytes(path, bytes)) return false;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.empty() || line.front() == ';') continue;
    std::vector<std::string> parts = System::split(line, '=');
    if (parts.size() == 2) lines.emplace_back(std::move(parts[0]), std::move(parts[1]));
  }
  return true;
}

void saveLines(const char* tag, const wchar_t* logFormat, const std::wstring& path, const std::string& text) {
  System::Log::infoW(tag, logFormat, path.c_str());
  std::wstring expanded = path;
  Access::expandVariable(expanded);
  System::File file;
  file.openReplace(expanded);
  System::writeAll(file, text);
  file.commit();
}

}  // namespace Effect::PresetFile

#include "effect/script_file.h"

#include "system/file.h"
#include "system/file_name.h"
#include "system/log.h"
#include "system/string_util.h"
#include "system/text.h"

namespace Effect {

namespace {

void splitSections(const std::string& text, const std::wstring& suffix, std::vector<ScriptRecord>& out) {
  std::wstring name;
  std::size_t sectionStart = std::string::npos;  // none before the first "@" line
  const auto close = [&](std::size_t end) {
    if (sectionStart != std::string::npos && !name.empty())
      out.push_back({name + suffix, text.substr(sectionStart, end - sectionStart)});
  };
  for (std::size_t pos = 0; pos < text.size();) {
    const auto [end, next] = scriptLineBounds(text, pos);
    if (text[pos] == '@') {
      close(pos);
      name = System::toWide(std::string_view(text).substr(pos + 1, end - pos - 1));
      System::trim(name);
      sectionStart = next;
    }
    pos = next;
  }
  close(text.size());
}

}  // namespace

std::pair<std::size_t, std::size_t> scriptLineBounds(const std::string& text, std::size_t pos) {
  const std::size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
  std::size_t next = end;
  if (next < text.size()) next += text.compare(next, 2, "\r\n") == 0 ? 2 : 1;
  return {end, next};
}

std::vector<ScriptRecord> ScriptFileParser::loadScriptFile(const std::wstring& path, bool legacy, bool multiScript) {
  std::vector<ScriptRecord> out;
  try {
    const std::wstring base = System::FileName::getBaseName(path);
    System::File file;
    file.open(path, System::File::kRead);
    const auto size = static_cast<std::uint32_t>(file.getSize());
    std::string text(size, '\0');
    file.readBlock(text.data(), size);
    if (legacy) text = System::toUtf8(System::ansiToWide(text));
    if (!multiScript && (base.empty() || base.front() != L'@')) {
      out.push_back({base, std::move(text)});
    } else {
      splitSections(text, multiScript ? std::wstring() : base, out);
    }
  } catch (const std::exception& e) {
    System::Log::warn("Effect::ScriptFileParser::loadScriptFile", "script file load faild.\n%s", e.what());
  }
  return out;
}

}  // namespace Effect

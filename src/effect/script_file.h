#pragma once
// Reading script files: one script per file, or several, each introduced
// by a line that begins with "@".
#include <string>
#include <utility>
#include <vector>

namespace Effect {

// A script as a script file delivers it.
struct ScriptRecord {
  std::wstring name;
  std::string source;  // UTF-8
};

// Where the line of a script text starting at pos ends (before its CR, LF
// or CR LF), and where the next line starts.
std::pair<std::size_t, std::size_t> scriptLineBounds(const std::string& text, std::size_t pos);

class ScriptFileParser {
 public:
  // legacy: the file is in the ANSI code page. multiScript (or a base name
  // beginning with "@") splits the text at "@" lines; each part is named by
  // its "@" line, followed by the base name unless multiScript is set.
  // Never throws: a file that cannot be read is logged and gives the
  // scripts read so far.
  static std::vector<ScriptRecord> loadScriptFile(const std::wstring& path, bool legacy, bool multiScript);
};

}  // namespace Effect

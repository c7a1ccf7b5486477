#pragma once
// The header lines of an effect script: comment lines beginning with "--"
// that declare the script's parameters as items bound to script variables,
// name its language, its menu label and its information text.
#include <string>

namespace Effect {
class ScriptEffect;
}

namespace Plugin {

class ScriptService;

class ScriptHeaderParser {
 public:
  // Parses the source held in the effect's resource. A bad line ends the
  // parse with a warning (the items of earlier lines stay); the language is
  // then still chosen: the one a "--script" line names, else
  // defaultLanguage (null for the default plugin). Only an unknown default
  // language throws.
  static void makeScriptParams(Effect::ScriptEffect& effect, std::wstring* labelTarget,
                               const char* defaultLanguage, const ScriptService& service);
};

}  // namespace Plugin

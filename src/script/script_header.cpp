#include "script/script_header.h"

#include <charconv>
#include <climits>
#include <stdexcept>
#include <vector>

#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effect/script_effect.h"
#include "script/script_service.h"
#include "system/log.h"
#include "system/text.h"

namespace Plugin {

namespace {

using Effect::ScriptEffect;

bool isControl(char c) { return static_cast<unsigned char>(c) < 32; }

std::string trimmedRight(const std::string& text, std::size_t start, std::size_t end) {
  while (end > start && text[end - 1] == ' ') --end;
  return text.substr(start, end - start);
}

// One field: leading spaces skipped, up to the separator or a control
// character, trailing spaces removed; the separator is consumed.
std::string readField(const std::string& line, std::size_t& pos, char separator) {
  while (pos < line.size() && line[pos] == ' ') ++pos;
  const std::size_t start = pos;
  while (pos < line.size() && line[pos] != separator && !isControl(line[pos])) ++pos;
  std::string field = trimmedRight(line, start, pos);
  if (pos < line.size() && line[pos] == separator) ++pos;
  return field;
}

// Text up to the first of the stop character or a control character, as
// written; the stop character is consumed.
std::string readExact(const std::string& line, std::size_t& pos, char stop) {
  const std::size_t start = pos;
  while (pos < line.size() && line[pos] != stop && !isControl(line[pos])) ++pos;
  std::string text = line.substr(start, pos - start);
  if (pos < line.size() && line[pos] == stop) ++pos;
  return text;
}

std::string afterColon(const std::string& line) {
  const std::size_t colon = line.find(':');
  return colon == std::string::npos ? std::string() : line.substr(colon + 1);
}

// The number conversions of the C++ library, with its error texts: the
// leading number is taken and what follows it ignored.
double toDouble(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  double value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (error == std::errc::invalid_argument) throw std::invalid_argument("invalid stod argument");
  if (error == std::errc::result_out_of_range) throw std::out_of_range("stod argument out of range");
  return value;
}

int toInt(const std::string& text, int base = 10) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  bool negative = false;
  if (begin != end && (*begin == '+' || *begin == '-')) negative = *begin++ == '-';
  if (base == 16 && end - begin >= 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) begin += 2;
  long long value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value, base);
  if (error == std::errc::invalid_argument) throw std::invalid_argument("invalid stoi argument");
  if (negative) value = -value;
  if (error == std::errc::result_out_of_range || value < INT_MIN || value > INT_MAX)
    throw std::out_of_range("stoi argument out of range");
  return static_cast<int>(value);
}

int toIntOrZero(const std::string& text) { return text.empty() ? 0 : toInt(text); }

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

std::string unquoted(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

class Parser {
 public:
  Parser(ScriptEffect& effect, std::wstring* labelTarget, const ScriptService& service)
      : effect_(effect), script_(effect.getResource()->script), labelTarget_(labelTarget), service_(service) {}

  // Reads every header line; returns whether a "--script" line chose the
  // language. Throws at the first bad line.
  void parse() {
    const std::string& text = script_.source;
    for (std::size_t pos = 0; pos < text.size();) {
      auto [end, next] = Effect::scriptLineBounds(text, pos);
      if (text.compare(pos, 2, "--") == 0) {
        const std::string line = text.substr(pos, end - pos);
        if (line.starts_with("--[[")) {
          // Directive lines inside a block comment are not read.
          const std::size_t close = text.find("]]", pos);
          if (close != std::string::npos) next = Effect::scriptLineBounds(text, close).second;
        } else {
          handleLine(line);
        }
      }
      pos = next;
    }
  }

  bool languageChosen = false;

 private:
  void handleLine(const std::string& line) {
    static const struct {
      const char* prefix;
      void (Parser::*handle)(const std::string& line, std::size_t pos, const std::string& name);
      bool named;
    } kDirectives[] = {
        {"--track", &Parser::track, true},       {"--check", &Parser::check, true},
        {"--color", &Parser::color, true},       {"--file", &Parser::file, true},
        {"--font", &Parser::font, true},         {"--figure", &Parser::figure, true},
        {"--value", &Parser::value, true},       {"--text", &Parser::textItem, true},
        {"--select", &Parser::select, true},     {"--dialog", &Parser::dialog, false},
        {"--param", &Parser::param, false},      {"--script", &Parser::language, false},
        {"--label", &Parser::label, false},      {"--information", &Parser::information, false},
    };
    for (const auto& directive : kDirectives) {
      if (!line.starts_with(directive.prefix)) continue;
      std::size_t pos = std::char_traits<char>::length(directive.prefix);
      std::string name;
      if (directive.named) {
        plainName_ = line.size() <= pos || line[pos] != '@';
        if (plainName_) {
          pos = 2;
        } else {
          ++pos;
          while (pos < line.size() && line[pos] == ' ') ++pos;
        }
        const std::size_t start = pos;
        while (pos < line.size() && line[pos] != ':' && !isControl(line[pos])) ++pos;
        name = trimmedRight(line, start, pos);
        if (pos < line.size() && line[pos] == ':') ++pos;
      }
      (this->*directive.handle)(line, pos, name);
      return;
    }
  }

  static std::string localKey(const std::string& name) { return "@local " + name; }

  void track(const std::string& line, std::size_t pos, const std::string& name) {
    const std::string label = readField(line, pos, ',');
    const std::string minimum = readField(line, pos, ',');
    const std::string maximum = readField(line, pos, ',');
    const std::string initial = readField(line, pos, ',');
    const std::string step = readField(line, pos, ',');
    const auto number = [](const std::string& field) { return field.empty() ? 0.0 : toDouble(field); };
    const double stepValue = step.empty() ? static_cast<double>(0.1f) : toDouble(step);
    effect_.declareParam<Effect::EffectItemNumber>(plainName_ ? name : localKey(name), System::toWide(label),
                                                   number(initial), number(minimum), number(maximum), stepValue);
  }

  void check(const std::string& line, std::size_t pos, const std::string& name) {
    const std::string label = readField(line, pos, ',');
    const std::string initial = readField(line, pos, ',');
    effect_.declareParam<Effect::EffectItemCheck>(plainName_ ? name : localKey(name), System::toWide(label),
                                                  toIntOrZero(initial) != 0);
  }

  void color(const std::string& line, std::size_t pos, const std::string& name) {
    std::string label = readField(line, pos, ',');
    std::string value = readField(line, pos, ',');
    if (value.empty()) {
      value = label;
      label = "色";
    }
    if (value.empty() || value == "nil") {
      effect_.declareParam<Effect::EffectItemColor>(localKey(name), System::toWide(label), 0u,
                                                    Effect::kItemColorOptional, true);
    } else {
      effect_.declareParam<Effect::EffectItemColor>(localKey(name), System::toWide(label),
                                                    static_cast<std::uint32_t>(toInt(value, 16)));
    }
  }

  void file(const std::string& line, std::size_t pos, const std::string& name) {
    const std::string label = readField(line, pos, ',');
    effect_.declareParam<Effect::EffectItemFile>(localKey(name), label.empty() ? L"ファイル" : System::toWide(label),
                                                 ScriptEffect::kFileFilter, std::wstring());
  }

  void font(const std::string& line, std::size_t pos, const std::string& name) {
    const std::string label = readField(line, pos, ',');
    const std::wstring family = System::toWide(readField(line, pos, ','));
    effect_.declareParam<Effect::EffectItemFontSelect>(localKey(name), System::toWide(label),
                                                       family.empty() ? nullptr : family.c_str());
  }

  void declareFigure(const std::string& key, const std::wstring& label, const std::string& figureName) {
    const std::wstring wide = System::toWide(figureName);
    try {
      effect_.declareParam<Effect::EffectItemFigureSelect>(key, label, wide.empty() ? nullptr : wide.c_str(),
                                                           Effect::kItemScriptFigure);
    } catch (const std::out_of_range&) {
      throw std::out_of_range("invalid map<K, T> key");
    }
  }

  void figure(const std::string& line, std::size_t pos, const std::string& name) {
    const std::string label = readField(line, pos, ',');
    const std::string figureName = readField(line, pos, ',');
    declareFigure(localKey(name), System::toWide(label), figureName);
  }

  void value(const std::string& line, std::size_t pos, const std::string& name) {
    const std::string label = readField(line, pos, ',');
    const std::string text = readField(line, pos, ';');
    effect_.addValueItem(localKey(name), System::toWide(label), System::toWide(text));
  }

  void textItem(const std::string& line, std::size_t pos, const std::string& name) {
    const std::string label = readField(line, pos, ',');
    std::string text = readField(line, pos, ';');
    for (std::size_t at; (at = text.find("\\n")) != std::string::npos;) text.replace(at, 2, 1, '\n');
    effect_.declareParam<Effect::EffectItemText>(localKey(name), System::toWide(label), System::toWide(text));
  }

  void select(const std::string& line, std::size_t pos, const std::string& name) {
    const std::string head = readField(line, pos, ',');
    std::string label = head;
    std::int32_t initial = 0;
    if (const auto parts = split(head, '='); parts.size() == 2) {
      label = parts[0];
      initial = toIntOrZero(parts[1]);
    }
    auto list = Effect::EffectItemSelect::SharedList::create();
    bool any = false;
    std::int32_t smallest = 0;
    bool initialListed = false;
    while (pos < line.size()) {
      const std::string field = readField(line, pos, ',');
      if (field.empty()) break;
      const auto parts = split(field, '=');
      if (parts.size() != 2) break;
      const std::int32_t choice = toIntOrZero(parts[1]);
      list->add(choice, System::toWide(parts[0]));
      smallest = any ? std::min(smallest, choice) : choice;
      any = true;
      initialListed = initialListed || choice == initial;
    }
    // Without any choice the item keeps the default.
    const std::int32_t selected = !any || initialListed ? initial : smallest;
    effect_.declareParam<Effect::EffectItemSelect>(localKey(name), System::toWide(label), selected, list);
  }

  void dialog(const std::string& line, std::size_t pos, const std::string&) {
    pos = line.find(':');
    if (pos == std::string::npos) return;
    ++pos;
    while (pos < line.size()) {
      std::string label = readField(line, pos, ',');
      std::string variable = readExact(line, pos, '=');
      const std::string initial = readField(line, pos, ';');
      if (label.empty() || variable.empty()) return;
      if (variable.starts_with("local ")) variable.erase(0, 6);
      const std::string suffix = label.size() > 3 ? label.substr(label.size() - 4) : std::string();
      if (suffix == "/chk") {
        label.resize(label.size() - 4);
        effect_.declareParam<Effect::EffectItemCheck>("@" + variable, System::toWide(label), toIntOrZero(initial) != 0);
      } else if (suffix == "/col") {
        label.resize(label.size() - 4);
        const std::string colorText = unquoted(initial);
        const auto rgb = static_cast<std::uint32_t>(colorText.empty() ? 0 : toInt(colorText, 16));
        effect_.declareParam<Effect::EffectItemColor>("@" + variable, System::toWide(label), rgb);
      } else if (suffix == "/fig") {
        label.resize(label.size() - 4);
        declareFigure("@" + variable, System::toWide(label), unquoted(initial));
      } else {
        effect_.addValueItem(variable, System::toWide(label), System::toWide(initial));
      }
    }
  }

  void param(const std::string& line, std::size_t pos, const std::string&) {
    pos = line.find(':');
    if (pos == std::string::npos) return;
    ++pos;
    while (pos < line.size()) {
      const std::string name = readExact(line, pos, '=');
      if (name.empty()) return;
      const std::string text = readField(line, pos, ';');
      effect_.addValueItem(name, System::toWide(name), System::toWide(text));
    }
  }

  void language(const std::string& line, std::size_t, const std::string&) {
    script_.plugin = service_.findScriptPlugin(afterColon(line).c_str());
    languageChosen = true;
  }

  void label(const std::string& line, std::size_t, const std::string&) {
    if (labelTarget_ != nullptr) *labelTarget_ = System::toWide(afterColon(line));
  }

  void information(const std::string& line, std::size_t, const std::string&) {
    script_.information = System::toWide(afterColon(line));
  }

  ScriptEffect& effect_;
  Effect::ScriptSource& script_;
  std::wstring* labelTarget_;
  const ScriptService& service_;
  bool plainName_ = false;
};

}  // namespace

void ScriptHeaderParser::makeScriptParams(ScriptEffect& effect, std::wstring* labelTarget, const char* defaultLanguage,
                                          const ScriptService& service) {
  if (effect.getResource() == nullptr) effect.createResource();
  Parser parser(effect, labelTarget, service);
  try {
    parser.parse();
  } catch (const std::exception& e) {
    System::Log::warnW("Effect::ScriptEffect::makeScriptParams", L"script params load faild [%s]\n%s",
                       effect.getResource()->script.name.c_str(), System::toWide(e.what()).c_str());
  }
  if (!parser.languageChosen) effect.getResource()->script.plugin = service.findScriptPlugin(defaultLanguage);
}

}  // namespace Plugin

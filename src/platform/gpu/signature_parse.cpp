// Reads the declared signature of an HLSL entry point.
#include "platform/gpu/signature.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

namespace Platform::Gpu {
namespace {

struct Token {
  bool identifier;
  std::string_view text;
};

bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> tokens;
  bool lineStart = true;
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '\n') {
      lineStart = true;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '#' && lineStart) {  // #line and other directives
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (s.compare(i, 2, "//") == 0) {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (s.compare(i, 2, "/*") == 0) {
      const std::size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
    } else if (isIdentifierStart(c) || std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t j = i;
      while (j < s.size() && (isIdentifierChar(s[j]) || s[j] == '.')) ++j;
      tokens.push_back({isIdentifierStart(c), s.substr(i, j - i)});
      i = j;
      lineStart = false;
    } else if (c == '"') {
      std::size_t j = i + 1;
      while (j < s.size() && s[j] != '"' && s[j] != '\n') j += s[j] == '\\' ? 2 : 1;
      j = std::min(j + 1, s.size());
      tokens.push_back({false, s.substr(i, j - i)});
      i = j;
      lineStart = false;
    } else {
      tokens.push_back({false, s.substr(i, 1)});
      ++i;
      lineStart = false;
    }
  }
  return tokens;
}

// A declared variable: a parameter or a structure member.
struct Field {
  std::string type;
  std::string name;
  std::string semantic;
  std::uint32_t arraySize = 0;
  bool in = true;
  bool out = false;
  bool uniform = false;
};

bool isModifier(std::string_view word) {
  static const char* const kModifiers[] = {
      "in",     "out",     "inout",        "uniform",     "const",    "nointerpolation", "linear",
      "centroid", "noperspective", "sample", "precise", "static", "row_major", "column_major", "snorm",
      "unorm",  "point",   "line",         "triangle",    "lineadj",  "triangleadj",     "volatile"};
  for (const char* m : kModifiers) {
    if (word == m) return true;
  }
  return false;
}

class Parser {
 public:
  Parser(std::string_view source, std::string_view entryPoint) : tokens_(tokenize(source)), entry_(entryPoint) {}

  std::optional<DeclaredSignature> run() {
    int depth = 0;
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
      const std::string_view t = tokens_[i].text;
      if (t == "{") ++depth;
      if (t == "}") --depth;
      if (depth != 0) continue;
      if (t == "struct" && i + 2 < tokens_.size() && tokens_[i + 1].identifier && tokens_[i + 2].text == "{") {
        const std::size_t end = matching(i + 2);
        if (end == tokens_.size()) return std::nullopt;
        std::vector<Field> members;
        if (!parseMembers(i + 3, end, &members)) return std::nullopt;
        structs_[std::string(tokens_[i + 1].text)] = std::move(members);
        i = end;
      } else if (tokens_[i].identifier && t == entry_ && i > 0 && i + 1 < tokens_.size() &&
                 tokens_[i + 1].text == "(") {
        auto signature = parseFunction(i);
        if (signature) return signature;
      }
    }
    return std::nullopt;
  }

 private:
  // Index of the bracket closing the one at `open`, or the end.
  std::size_t matching(std::size_t open) const {
    const std::string_view o = tokens_[open].text;
    const std::string_view c = o == "(" ? ")" : o == "[" ? "]" : o == "<" ? ">" : "}";
    int depth = 0;
    for (std::size_t i = open; i < tokens_.size(); ++i) {
      if (tokens_[i].text == o) ++depth;
      if (tokens_[i].text == c && --depth == 0) return i;
    }
    return tokens_.size();
  }

  std::optional<DeclaredSignature> parseFunction(std::size_t at) {
    const std::size_t close = matching(at + 1);
    if (close == tokens_.size()) return std::nullopt;
    std::size_t next = close + 1;
    std::string returnSemantic;
    if (next + 1 < tokens_.size() && tokens_[next].text == ":") {
      returnSemantic = tokens_[next + 1].text;
      next += 2;
    }
    if (next >= tokens_.size() || tokens_[next].text != "{") return std::nullopt;  // a prototype
    // The return type ends right before the name.
    std::size_t typeEnd = at;
    std::size_t typeStart = at - 1;
    if (tokens_[typeStart].text == ">") {
      while (typeStart > 0 && tokens_[typeStart].text != "<") --typeStart;
      if (typeStart == 0) return std::nullopt;
      --typeStart;
    }
    std::string returnType;
    for (std::size_t i = typeStart; i < typeEnd; ++i) returnType += tokens_[i].text;

    DeclaredSignature signature;
    std::size_t start = at + 2;
    int depth = 0;
    for (std::size_t i = at + 2; i <= close; ++i) {
      const std::string_view t = tokens_[i].text;
      if (t == "(" || t == "<" || t == "[") ++depth;
      if ((t == ")" || t == ">" || t == "]") && i != close) --depth;
      if ((t == "," && depth == 0) || i == close) {
        if (i > start) {
          Field field;
          if (!parseDeclarator(start, i, nullptr, &field)) return std::nullopt;
          if (!field.uniform) {
            if (field.in && !flatten(field, field.semantic, &signature.inputs)) return std::nullopt;
            if (field.out && !flatten(field, field.semantic, &signature.outputs)) return std::nullopt;
          }
        }
        start = i + 1;
      }
    }
    if (returnType != "void") {
      Field result;
      result.type = returnType;
      if (!flatten(result, returnSemantic, &signature.outputs)) return std::nullopt;
    }
    number(signature.inputs);
    number(signature.outputs);
    return signature;
  }

  // Member declarations of a structure body [begin, end), which may declare
  // several names with one type ("float2 a : A, b : B;").
  bool parseMembers(std::size_t begin, std::size_t end, std::vector<Field>* members) {
    std::size_t start = begin;
    for (std::size_t i = begin; i < end; ++i) {
      if (tokens_[i].text != ";") continue;
      Field shared;
      std::size_t part = start;
      for (std::size_t j = start; j <= i; ++j) {
        if (tokens_[j].text != "," && j != i) continue;
        Field field;
        if (!parseDeclarator(part, j, part == start ? nullptr : &shared, &field)) return false;
        if (part == start) shared = field;
        members->push_back(field);
        part = j + 1;
      }
      start = i + 1;
    }
    return true;
  }

  // [modifiers] type name [array] [: semantic] [= default], or with a type
  // taken from `shared`, name onwards.
  bool parseDeclarator(std::size_t i, std::size_t end, const Field* shared, Field* field) {
    if (shared) {
      *field = *shared;
      field->semantic.clear();
      field->arraySize = 0;
    } else {
      bool sawIn = false;
      bool sawOut = false;
      for (; i < end && tokens_[i].identifier && isModifier(tokens_[i].text); ++i) {
        const std::string_view m = tokens_[i].text;
        sawIn = sawIn || m == "in" || m == "inout";
        sawOut = sawOut || m == "out" || m == "inout";
        field->uniform = field->uniform || m == "uniform";
      }
      field->in = sawIn || !sawOut;
      field->out = sawOut;
      if (i >= end || !tokens_[i].identifier) return false;
      field->type = tokens_[i].text;
      ++i;
      if (i < end && tokens_[i].text == "<") {
        const std::size_t close = std::min(matching(i), end);
        for (; i <= close && i < end; ++i) field->type += tokens_[i].text;
      }
    }
    if (i >= end || !tokens_[i].identifier) return false;
    field->name = tokens_[i++].text;
    if (i < end && tokens_[i].text == "[") {
      if (i + 2 >= end || tokens_[i + 2].text != "]") return false;
      field->arraySize = static_cast<std::uint32_t>(std::strtoul(std::string(tokens_[i + 1].text).c_str(), nullptr, 0));
      i += 3;
    }
    if (i + 1 < end && tokens_[i].text == ":" && tokens_[i + 1].identifier) field->semantic = tokens_[i + 1].text;
    return true;
  }

  // Appends the signature parameters of a field: one per row of each array
  // element, the members of a structure in order.
  bool flatten(const Field& field, const std::string& semantic, std::vector<SignatureParameter>* out) const {
    const auto found = structs_.find(field.type);
    if (found != structs_.end()) {
      if (field.arraySize != 0) return false;
      for (const Field& member : found->second) {
        if (!flatten(member, member.semantic, out)) return false;
      }
      return true;
    }
    ComponentType type;
    std::uint32_t rows = 1;
    std::uint32_t columns = 1;
    if (!basicType(field.type, &type, &rows, &columns) || semantic.empty()) return false;
    SignatureParameter base;
    splitSemantic(semantic, &base);
    base.componentType = type;
    base.mask = static_cast<std::uint8_t>((1u << columns) - 1);
    const std::uint32_t count = std::max<std::uint32_t>(field.arraySize, 1) * rows;
    for (std::uint32_t k = 0; k < count; ++k) {
      SignatureParameter p = base;
      p.semanticIndex += k;
      out->push_back(p);
    }
    return true;
  }

  static bool basicType(std::string_view type, ComponentType* component, std::uint32_t* rows,
                        std::uint32_t* columns) {
    static const std::pair<const char*, ComponentType> kScalars[] = {
        {"min16float", ComponentType::Float32}, {"min10float", ComponentType::Float32},
        {"min16uint", ComponentType::UInt32},   {"min16int", ComponentType::SInt32},
        {"min12int", ComponentType::SInt32},    {"float", ComponentType::Float32},
        {"half", ComponentType::Float32},       {"double", ComponentType::Float32},
        {"dword", ComponentType::UInt32},       {"uint", ComponentType::UInt32},
        {"bool", ComponentType::UInt32},        {"int", ComponentType::SInt32}};
    std::string_view rest;
    if (type.starts_with("vector<") || type.starts_with("matrix<")) {
      const bool matrix = type[0] == 'm';
      std::string inner(type.substr(7, type.size() - 8));
      std::replace(inner.begin(), inner.end(), ',', ' ');
      std::istringstream parts(inner);
      std::string scalar;
      std::uint32_t a = 1;
      std::uint32_t b = 1;
      parts >> scalar >> a;
      if (matrix) parts >> b;
      if (!basicType(scalar, component, rows, columns) || *rows != 1 || *columns != 1) return false;
      *rows = matrix ? a : 1;
      *columns = matrix ? b : a;
      return *rows >= 1 && *rows <= 4 && *columns >= 1 && *columns <= 4;
    }
    for (const auto& [name, kind] : kScalars) {
      if (type.starts_with(name)) {
        *component = kind;
        rest = type.substr(std::strlen(name));
        break;
      }
    }
    if (rest.data() == nullptr) return false;
    *rows = 1;
    *columns = 1;
    if (rest.empty()) return true;
    if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4') {
      *columns = rest[0] - '0';
      return true;
    }
    if (rest.size() == 3 && rest[1] == 'x' && rest[0] >= '1' && rest[0] <= '4' && rest[2] >= '1' && rest[2] <= '4') {
      *rows = rest[0] - '0';
      *columns = rest[2] - '0';
      return true;
    }
    return false;
  }

  // Registers in declaration order; system values have none.
  static void number(std::vector<SignatureParameter>& parameters) {
    std::uint32_t next = 0;
    for (auto& p : parameters) p.registerIndex = p.systemValue ? 0 : next++;
  }

  std::vector<Token> tokens_;
  std::string_view entry_;
  std::map<std::string, std::vector<Field>, std::less<>> structs_;
};

}  // namespace

std::optional<DeclaredSignature> parseSignature(std::string_view source, std::string_view entryPoint) {
  auto signature = Parser(source, entryPoint).run();
  if (signature) signature->orderedViews = declaresOrderedViews(source);
  return signature;
}

bool declaresOrderedViews(std::string_view source) {
  for (const auto& type : kOrderedViewTypes)
    if (source.find(type[0]) != std::string_view::npos) return true;
  return false;
}

}  // namespace Platform::Gpu

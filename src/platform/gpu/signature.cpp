// Signature semantics and their carriage in SPIR-V.
#include "platform/gpu/signature.h"

#include <cctype>
#include <cstring>
#include <sstream>
#include <string>

namespace Platform::Gpu {
namespace {

constexpr std::uint32_t kOpModuleProcessed = 330;
constexpr const char* kMarker = "tavren-signature";

bool isPreambleOp(std::uint32_t op) {
  switch (op) {
    case 2: case 3: case 4: case 5: case 6: case 7:  // debug names and sources
    case 10: case 11: case 14: case 15: case 16: case 17: case 331: case kOpModuleProcessed:
      return true;
    default:
      return false;
  }
}

void appendString(std::vector<std::uint32_t>& out, const std::string& text) {
  const std::size_t words = text.size() / 4 + 1;
  std::vector<std::uint32_t> packed(words, 0);
  std::memcpy(packed.data(), text.data(), text.size());
  out.push_back(static_cast<std::uint32_t>((words + 1) << 16) | kOpModuleProcessed);
  out.insert(out.end(), packed.begin(), packed.end());
}

}  // namespace

void splitSemantic(std::string_view semantic, SignatureParameter* parameter) {
  std::size_t digits = semantic.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1]))) --digits;
  std::string name(semantic.substr(0, digits));
  parameter->semanticIndex =
      digits < semantic.size() ? static_cast<std::uint32_t>(std::stoul(std::string(semantic.substr(digits)))) : 0;
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  parameter->systemValue = upper.starts_with("SV_");
  if (parameter->systemValue) {
    static const char* const kSystemValues[] = {
        "SV_Position",     "SV_Target",        "SV_Depth",         "SV_Coverage",       "SV_IsFrontFace",
        "SV_PrimitiveID",  "SV_SampleIndex",   "SV_VertexID",      "SV_InstanceID",     "SV_DispatchThreadID",
        "SV_GroupID",      "SV_GroupThreadID", "SV_GroupIndex",    "SV_ClipDistance",   "SV_CullDistance",
        "SV_RenderTargetArrayIndex", "SV_ViewportArrayIndex"};
    for (const char* sv : kSystemValues) {
      std::string svUpper = sv;
      for (char& c : svUpper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (svUpper == upper) name = sv;
    }
  }
  parameter->semanticName = name;
}

std::vector<std::uint32_t> embedSignature(const std::vector<std::uint32_t>& code, const DeclaredSignature& signature) {
  if (code.size() < 5) return code;
  std::vector<std::uint32_t> strings;
  appendString(strings, kMarker);
  if (signature.orderedViews) appendString(strings, std::string(kMarker) + " ordered");
  for (const auto* list : {&signature.inputs, &signature.outputs}) {
    for (const SignatureParameter& p : *list) {
      std::ostringstream line;
      line << kMarker << ' ' << (list == &signature.inputs ? "in" : "out") << ' ' << p.semanticName << ' '
           << p.semanticIndex << ' ' << static_cast<std::uint32_t>(p.componentType) << ' '
           << static_cast<std::uint32_t>(p.mask) << ' ' << p.registerIndex << ' ' << p.systemValue;
      appendString(strings, line.str());
    }
  }
  std::size_t at = 5;
  while (at < code.size() && isPreambleOp(code[at] & 0xFFFF) && (code[at] >> 16) != 0) at += code[at] >> 16;
  std::vector<std::uint32_t> out(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(at));
  out.insert(out.end(), strings.begin(), strings.end());
  out.insert(out.end(), code.begin() + static_cast<std::ptrdiff_t>(at), code.end());
  return out;
}

std::optional<DeclaredSignature> embeddedSignature(const std::uint32_t* code, std::size_t words) {
  std::optional<DeclaredSignature> signature;
  for (std::size_t at = 5; at < words;) {
    const std::uint32_t count = code[at] >> 16;
    if (count == 0 || at + count > words) break;
    if ((code[at] & 0xFFFF) == kOpModuleProcessed) {
      const char* text = reinterpret_cast<const char*>(code + at + 1);
      const std::string line(text, strnlen(text, (count - 1) * 4));
      std::istringstream parts(line);
      std::string marker;
      std::string direction;
      parts >> marker >> direction;
      if (marker == kMarker) {
        if (!signature) signature.emplace();
        if (direction == "ordered") signature->orderedViews = true;
        SignatureParameter p;
        std::uint32_t type = 0;
        std::uint32_t mask = 0;
        if (parts >> p.semanticName >> p.semanticIndex >> type >> mask >> p.registerIndex >> p.systemValue) {
          p.componentType = static_cast<ComponentType>(type);
          p.mask = static_cast<std::uint8_t>(mask);
          (direction == "in" ? signature->inputs : signature->outputs).push_back(p);
        }
      }
    }
    at += count;
  }
  return signature;
}

}  // namespace Platform::Gpu

#include "plugin/module_table.h"

#include <algorithm>
#include <cstdint>

#include "system/exception.h"
#include "system/file.h"
#include "system/log.h"
#include "system/text.h"

namespace Plugin {
namespace {

// A module text longer than this is taken as unterminated.
constexpr std::size_t kMaxTextUnits = 65536;

}  // namespace

const void* loadModuleTable(const std::wstring& path, const char* exportName, const char* callText,
                            const char* place, ModulePointer& module) {
  System::Log::infoW(place, L"LoadLibrary: %s", path.c_str());
  module.reset(Platform::loadLibrary(System::nativePath(path).c_str()));
  if (!module) throw System::makeLastErrorException("LoadLibrary", place);
  void* proc = Platform::getProcAddress(module.get(), exportName);
  if (proc == nullptr) throw System::makeLastErrorException("GetProcAddress", place);
  const auto get = reinterpret_cast<const void* (*)()>(proc);
  return System::guardedCall(callText, place, [get] { return get(); }, &path);
}

void copyModuleBytes(const void* from, void* to, std::size_t size) {
  const volatile auto* source = static_cast<const volatile std::uint8_t*>(from);
  auto* target = static_cast<std::uint8_t*>(to);
  for (std::size_t i = 0; i < size; ++i) target[i] = source[i];
}

std::wstring moduleText(const char16_t* text, bool doubleNul) {
  if (text == nullptr) return {};
  std::u16string units;
  for (std::size_t i = 0; i < kMaxTextUnits; ++i) {
    const char16_t unit = text[i];
    if (unit == 0 && (!doubleNul || units.empty() || units.back() == 0)) break;
    units.push_back(unit);
  }
  std::wstring out;
  std::size_t start = 0;
  // Converted piece by piece, so the NULs of a filter survive.
  while (start <= units.size()) {
    const std::size_t end = std::min(units.find(u'\0', start), units.size());
    out += System::fromUtf16(std::u16string_view(units).substr(start, end - start));
    if (end < units.size()) out.push_back(L'\0');
    start = end + 1;
  }
  return out;
}

}  // namespace Plugin

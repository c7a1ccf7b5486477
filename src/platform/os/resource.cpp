#include "platform/os/resource.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/os/error.h"

namespace Platform::Resource {
namespace {
constexpr std::uint32_t kTypeNotFound = 1813;  // ERROR_RESOURCE_TYPE_NOT_FOUND
constexpr std::uint32_t kNameNotFound = 1814;  // ERROR_RESOURCE_NAME_NOT_FOUND

std::mutex g_mutex;
std::map<std::wstring, std::map<std::uint32_t, Block>>& table() {
  static std::map<std::wstring, std::map<std::uint32_t, Block>> resources;
  return resources;
}
}  // namespace

void add(const std::wstring& type, std::uint32_t id, const void* data, std::size_t size) {
  std::lock_guard lock(g_mutex);
  table()[type][id] = Block{data, size};
}

bool find(const std::wstring& type, std::uint32_t id, Block* block) {
  std::lock_guard lock(g_mutex);
  const auto byType = table().find(type);
  if (byType == table().end()) {
    setLastError(kTypeNotFound);
    return false;
  }
  const auto entry = byType->second.find(id);
  if (entry == byType->second.end()) {
    setLastError(kNameNotFound);
    return false;
  }
  *block = entry->second;
  return true;
}

}  // namespace Platform::Resource

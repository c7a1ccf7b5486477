#pragma once
// Data built into the executable, found by type and numeric id as the
// program's own resources are.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Platform::Resource {

struct Block {
  const void* data = nullptr;
  std::size_t size = 0;
};

// Makes data (which must live as long as the process) findable.
void add(const std::wstring& type, std::uint32_t id, const void* data, std::size_t size);
// False with the last error ERROR_RESOURCE_TYPE_NOT_FOUND or
// ERROR_RESOURCE_NAME_NOT_FOUND when there is no such resource.
bool find(const std::wstring& type, std::uint32_t id, Block* block);

}  // namespace Platform::Resource

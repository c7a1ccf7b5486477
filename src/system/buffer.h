#pragma once
// Growable memory blocks. allocMemory grows the block only when it is too
// small (without copying or clearing) and always sets the used size.
#include <cstddef>
#include <cstdint>

namespace System {

namespace detail {
class BufferBase {
 public:
  BufferBase(const BufferBase&) = delete;
  BufferBase& operator=(const BufferBase&) = delete;

  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::uint32_t capacity() const { return capacity_; }
  std::uint32_t size() const { return size_; }

 protected:
  BufferBase(std::size_t alignment, const char* place) : alignment_(alignment), place_(place) {}
  BufferBase(BufferBase&& other) noexcept;
  BufferBase& operator=(BufferBase&& other) noexcept;
  ~BufferBase();
  void allocMemory(std::uint32_t size);

 private:
  void release();

  std::uint8_t* data_ = nullptr;
  std::uint32_t capacity_ = 0;
  std::uint32_t size_ = 0;
  std::size_t alignment_;
  const char* place_;
};
}  // namespace detail

// A block aligned to 32 bytes, for rows and samples that vector code reads.
class AlignedBuffer : public detail::BufferBase {
 public:
  AlignedBuffer() : BufferBase(32, "System::AlignedBuffer::allocMemory") {}
  void allocMemory(std::uint32_t size) { BufferBase::allocMemory(size); }
};

// An ordinary heap block.
class DataBuffer : public detail::BufferBase {
 public:
  DataBuffer() : BufferBase(alignof(std::max_align_t), "System::DataBuffer::allocMemory") {}
  void allocMemory(std::uint32_t size) { BufferBase::allocMemory(size); }
};

}  // namespace System

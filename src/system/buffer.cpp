#include "system/buffer.h"

#include <new>
#include <utility>

#include "platform/os/memory.h"
#include "system/exception.h"

namespace System::detail {

BufferBase::BufferBase(BufferBase&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)),
      alignment_(other.alignment_),
      place_(other.place_) {}

BufferBase& BufferBase::operator=(BufferBase&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

BufferBase::~BufferBase() { release(); }

namespace {

// Blocks of a picture's size and more: the heap's policy hears of them, so
// that their pages go back when memory is short as the device's do.
constexpr std::uint32_t kNotedBlock = 1u << 20;

}  // namespace

void BufferBase::release() {
  if (data_ != nullptr) {
    if (capacity_ >= kNotedBlock) Platform::noteFreedBlock(data_, capacity_);
    ::operator delete(data_, std::align_val_t(alignment_));
  }
  data_ = nullptr;
  capacity_ = 0;
}

void BufferBase::allocMemory(std::uint32_t size) {
  if (capacity_ < size) {
    release();
    size_ = 0;
    if (size >= kNotedBlock) Platform::noteBlockToTake(size);
    data_ = static_cast<std::uint8_t*>(::operator new(size, std::align_val_t(alignment_), std::nothrow));
    if (data_ == nullptr) throw makeWin32ErrorException(place_, Platform::ERROR_OUTOFMEMORY);
    capacity_ = size;
  }
  size_ = size;
}

}  // namespace System::detail

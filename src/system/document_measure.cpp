#include "system/document_measure.h"

#include <algorithm>
#include <cstring>

namespace System {

namespace {

// Calibrated against what IniFile's tables take (64-bit, glibc): a
// section with its place in the document's table of sections, a key with
// its value.
constexpr std::uint64_t kSectionBytes = 144;
constexpr std::uint64_t kKeyBytes = 120;
// What may be built from a value's byte: a wide character.
constexpr std::uint64_t kBuiltBytesPerValueByte = 4;
// A section's table of keys: 16 slots of 16 bytes at its first key,
// doubled whenever it would be more than three quarters full.
constexpr std::uint64_t kFirstSlots = 16;
constexpr std::uint64_t kSlotBytes = 16;
constexpr std::uint64_t kBlockHead = 16;

// A text past the 15 bytes a string holds in itself takes a block: its
// bytes, the block's head and rounding, or twice the 15 for a value that
// grows out of them.
std::uint64_t textBlock(std::uint64_t bytes) { return bytes > 15 ? bytes + 32 : 0; }

std::uint64_t slotsFor(std::uint64_t keys) {
  std::uint64_t slots = kFirstSlots;
  while (keys * 4 > slots * 3) slots *= 2;
  return slots;
}

// What a section's table of keys grows by with its key number keys.
std::uint64_t tableGrowth(std::uint64_t keys) {
  if (keys == 1) return kFirstSlots * kSlotBytes + kBlockHead;
  const std::uint64_t before = slotsFor(keys - 1);
  const std::uint64_t after = slotsFor(keys);
  return (after - before) * kSlotBytes;
}

bool isSection(std::uint64_t size, char first, char last) { return size >= 2 && first == '[' && last == ']'; }

}  // namespace

std::uint64_t DocumentMeasure::lineCost(std::uint64_t size, char first, char last, std::uint64_t equals) const {
  if (size == 0 || first == ';') return 0;
  if (isSection(size, first, last)) return kSectionBytes + textBlock(size - 2);
  if (equals >= size) return 0;  // no key: the reader leaves it out
  const std::uint64_t value = size - equals - 1;
  return kKeyBytes + textBlock(equals) + textBlock(value) + tableGrowth(sectionKeys_ + 1) +
         kBuiltBytesPerValueByte * value;
}

void DocumentMeasure::addShape(std::uint64_t size, char first, char last, std::uint64_t equals) {
  total_ += lineCost(size, first, last, equals);
  ++lines_;
  noteLength(size, lines_);
  if (size == 0 || first == ';') return;
  if (isSection(size, first, last)) {
    sectionKeys_ = 0;
  } else if (equals < size) {
    ++sectionKeys_;
  }
}

void DocumentMeasure::noteLength(std::uint64_t size, std::uint64_t number) {
  if (size <= longest_ && longestNumber_ != 0) return;
  longest_ = size;
  longestNumber_ = number;
}

void DocumentMeasure::addLine(std::string_view line, std::size_t equals) {
  addShape(line.size(), line.empty() ? '\0' : line.front(), line.empty() ? '\0' : line.back(),
           equals == std::string_view::npos ? line.size() : equals);
}

void DocumentMeasure::addText(std::string_view text) {
  addBytes(text.size());
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    const std::string_view part = text.substr(0, newline);
    if (!part.empty()) {
      if (open_.bytes == 0) open_.first = part.front();
      if (open_.equals == open_.bytes) {
        const std::size_t equals = part.find('=');
        open_.equals += equals == std::string_view::npos ? part.size() : equals;
      }
      const std::size_t content = part.find_last_not_of('\r');
      if (content == std::string_view::npos) {
        open_.trailingCr += part.size();
      } else {
        open_.trailingCr = part.size() - content - 1;
        open_.last = part[content];
      }
      open_.bytes += part.size();
    }
    if (newline == std::string_view::npos) break;
    addShape(open_.bytes - open_.trailingCr, open_.first, open_.last, open_.equals);
    open_ = Open{};
    text.remove_prefix(newline + 1);
  }
}

std::uint64_t DocumentMeasure::total() const {
  if (open_.bytes == 0) return total_;
  return total_ + lineCost(open_.bytes - open_.trailingCr, open_.first, open_.last, open_.equals);
}

std::uint64_t DocumentMeasure::longestLine() const {
  return std::max(longest_, open_.bytes - open_.trailingCr);
}

std::uint64_t DocumentMeasure::longestLineNumber() const {
  return open_.bytes - open_.trailingCr > longest_ ? lines_ + 1 : longestNumber_;
}

}  // namespace System

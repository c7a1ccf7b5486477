#pragma once
// What reading an ini document takes in memory, counted from its text
// alone, so that the same text gets the same figure on every run and every
// machine, whatever else the process holds. The reader (IniFile::loadFile)
// refuses a document whose figure passes the memory budget, and a writer
// that bounds its file with it (File::limitText) stops before its file
// replaces the previous one, so that what is saved opens again.
//
// The figure is the file's bytes, which the reader holds while it reads;
// each section and key as the reader's tables hold them; and each value's
// bytes four times over, for what is built from it (a text becomes wide
// characters of four bytes each). It also tells the longest line, which
// the reader bounds apart.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace System {

class DocumentMeasure {
 public:
  // Bytes held whole, as the reader holds the file.
  void addBytes(std::uint64_t count) { total_ += count; }
  // One line as the reader takes it, without its line end, with where its
  // first '=' is (npos for none), which the reader has found already.
  void addLine(std::string_view line, std::size_t equals);
  // Text as a writer hands it on, in pieces of any size: its bytes and its
  // lines, a line cut between pieces counted once it ends.
  void addText(std::string_view text);

  // Every byte and line given so far, the unended line as it stands.
  std::uint64_t total() const;
  // The most bytes a line holds (trailing CRs not counted, as the reader
  // drops them), and its 1-based number among the text's lines.
  std::uint64_t longestLine() const;
  std::uint64_t longestLineNumber() const;

 private:
  // The shape of the line being written.
  struct Open {
    std::uint64_t bytes = 0;       // since the last LF
    std::uint64_t trailingCr = 0;  // CRs that end those bytes
    std::uint64_t equals = 0;      // bytes before the first '='; bytes when none
    char first = 0;
    char last = 0;  // the last byte that is no CR
  };

  void addShape(std::uint64_t size, char first, char last, std::uint64_t equals);
  std::uint64_t lineCost(std::uint64_t size, char first, char last, std::uint64_t equals) const;
  void noteLength(std::uint64_t size, std::uint64_t number);

  std::uint64_t total_ = 0;
  // Keys of the current section, whose table grows with them.
  std::uint64_t sectionKeys_ = 0;
  std::uint64_t lines_ = 0;  // ended lines
  std::uint64_t longest_ = 0;
  std::uint64_t longestNumber_ = 0;
  Open open_;
};

}  // namespace System

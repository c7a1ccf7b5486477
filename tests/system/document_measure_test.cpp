// A writer measures its text in whatever pieces it hands on, a reader line
// by line: for every text, however cut, both come to the same figure and
// the same longest line, so that a file its writer let through is one its
// reader takes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/os/memory.h"
#include "support/test_support.h"
#include "system/document_measure.h"
#include "system/ini_file.h"
#include "system/text.h"

namespace {

using System::DocumentMeasure;

// As the reader takes the text: its bytes, then each line without the LF
// and the CRs that end it.
DocumentMeasure byLines(std::string_view text) {
  DocumentMeasure measure;
  measure.addBytes(text.size());
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    measure.addLine(line, line.find('='));
  }
  return measure;
}

TEST(DocumentMeasure, PiecesOfAnySizeMeasureAsTheLinesDo) {
  const std::string values(40, 'v');
  const char* const texts[] = {
      "[s]\r\nk=v\r\n",
      "[a section named at some length]\r\na key named at some length=1\r\n",
      "[s]\r\nk=\r\n=v\r\nk==\r\n",          // empty values and names
      "k=before any section\r\n[s]\r\n",      // the reader leaves the first out
      "[s]\r\n; a comment=1\r\n\r\n\r\r\n",  // nothing to hold
      "[a=b]\r\n[a]b=c\r\n[\r\n]\r\n[]\r\n",  // a section, a key, nothing
      "[s]\r\nk=a\rb\r\nk=a\r\r\r\n",         // CRs inside and at the end
      "[s]\nk=no CR\n[t]\r\nlast=without LF",
  };
  std::string many = "[s]\r\n";
  for (int k = 0; k < 30; ++k) many += "k" + std::to_string(k) + "=" + values.substr(0, k) + "\r\n";
  std::vector<std::string> cases(std::begin(texts), std::end(texts));
  cases.push_back(many);
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    const DocumentMeasure lines = byLines(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      DocumentMeasure pieces;
      pieces.addText(std::string_view(text).substr(0, cut));
      pieces.addText(std::string_view(text).substr(cut));
      ASSERT_EQ(pieces.total(), lines.total()) << "cut at " << cut;
      ASSERT_EQ(pieces.longestLine(), lines.longestLine()) << "cut at " << cut;
      ASSERT_EQ(pieces.longestLineNumber(), lines.longestLineNumber()) << "cut at " << cut;
    }
    DocumentMeasure bytes;
    for (const char c : text) bytes.addText(std::string_view(&c, 1));
    EXPECT_EQ(bytes.total(), lines.total());
  }
}

// The measure is calibrated against what the reader's tables take: for
// documents of many short sections, of one section of many keys, of long
// names and values and of sections of a few dozen keys, it is at least the
// heap a loaded document holds plus the file's bytes held while it is
// read, and not far above it.
TEST(DocumentMeasure, ItHoldsWhatReadingADocumentTakes) {
  const auto numbered = [](const char* format, int count, const std::string& tail = "") {
    std::string text;
    for (int i = 0; i < count; ++i) text += System::format(format, i) + tail;
    return text;
  };
  const std::string cases[] = {
      numbered("[s%d]\r\n", 100000),
      "[s]\r\n" + numbered("k%d=1\r\n", 200000),
      numbered("[a section named at some length %d]\r\na key named at some length=", 50000,
               std::string(40, 'v') + "\r\n"),
      numbered("[%d]\r\n", 20000, numbered("k%d=0.00\r\n", 24)),
  };
  TestSupport::TempDir dir;
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    TestSupport::writeFile(dir / "doc.ini", text);
    const std::uint64_t before = Platform::heapBytesInUse();
    System::IniFile document;
    document.loadFile((dir / "doc.ini").wstring());
    const std::uint64_t taken = Platform::heapBytesInUse() - before + text.size();
    const std::uint64_t measured = byLines(text).total();
    EXPECT_GE(measured, taken);
    EXPECT_LE(measured, taken * 2);
  }
}

}  // namespace

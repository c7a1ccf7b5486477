#pragma once
// Fonts and user-interface text with the calls of DirectWrite: the installed
// fonts as one collection (families with localized names, fonts with weight,
// stretch and style, the Win32 family names, each naming its font file),
// and text formats and layouts measured as the user interface draws them.
// A text format is made from a font of the collection: its text is shaped
// with that font file's glyphs and laid out with the design metrics that
// the glyph engine reads of the same face (glyph_face.h), so both measure
// a font alike. Text formats and layouts need the application object.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/d2d/font_metrics.h"
#include "platform/os/error.h"

namespace Platform::DWrite {

constexpr HRESULT DWRITE_E_NOFONT = static_cast<HRESULT>(0x88985002u);
constexpr HRESULT DWRITE_E_FILEFORMAT = static_cast<HRESULT>(0x88985000u);

enum class FontStyle { Normal = 0, Oblique = 1, Italic = 2 };
constexpr int FONT_WEIGHT_NORMAL = 400;
constexpr int FONT_WEIGHT_BOLD = 700;
constexpr int FONT_STRETCH_NORMAL = 5;
enum class InformationalStringId { Win32FamilyNames = 1 };
enum class WordWrapping { Wrap = 0, NoWrap = 1 };

class FontFamily;

// Names by locale ("en-us", "ja-jp", ...).
class LocalizedStrings {
 public:
  std::uint32_t getCount() const { return static_cast<std::uint32_t>(entries.size()); }
  // Case-insensitive; index 0 when not found.
  HRESULT findLocaleName(const std::wstring& locale, std::uint32_t* index, bool* exists) const;
  HRESULT getStringLength(std::uint32_t index, std::uint32_t* length) const;
  HRESULT getString(std::uint32_t index, std::wstring* text) const;

  std::vector<std::pair<std::wstring, std::wstring>> entries;  // locale, text
};

// One face of a font file.
class Font {
 public:
  int getWeight() const { return weight; }
  int getStretch() const { return stretch; }
  FontStyle getStyle() const { return style; }
  HRESULT getFontFamily(std::shared_ptr<FontFamily>* family) const;
  HRESULT getInformationalStrings(InformationalStringId id, std::shared_ptr<LocalizedStrings>* strings,
                                  bool* exists) const;

  std::string file;  // the font file, for glyph engines
  std::uint32_t faceIndex = 0;
  int weight = FONT_WEIGHT_NORMAL;
  int stretch = FONT_STRETCH_NORMAL;
  FontStyle style = FontStyle::Normal;
  // Glyph::FontSimulations: what a matched font draws that its face lacks.
  std::uint32_t simulations = 0;
  std::shared_ptr<LocalizedStrings> win32FamilyNames;  // null when the face has none of its own
  std::weak_ptr<FontFamily> family;
};

class FontFamily {
 public:
  HRESULT getFamilyNames(std::shared_ptr<LocalizedStrings>* names) const;
  std::uint32_t getFontCount() const { return static_cast<std::uint32_t>(fonts.size()); }
  HRESULT getFont(std::uint32_t index, std::shared_ptr<Font>* font) const;
  // The closest face: the style first, then the stretch, then the weight.
  // A bold weight (600 or more) matched by a lighter face, or a slant
  // matched by an upright one, comes as that face with a bold or oblique
  // simulation.
  HRESULT getFirstMatchingFont(int weight, int stretch, FontStyle style, std::shared_ptr<Font>* font) const;

  std::shared_ptr<LocalizedStrings> names;
  std::vector<std::shared_ptr<Font>> fonts;
};

class FontCollection {
 public:
  std::uint32_t getFontFamilyCount() const { return static_cast<std::uint32_t>(families.size()); }
  HRESULT getFontFamily(std::uint32_t index, std::shared_ptr<FontFamily>* family) const;
  // Any of a family's names, case-insensitive.
  HRESULT findFamilyName(const std::wstring& name, std::uint32_t* index, bool* exists) const;

  std::vector<std::shared_ptr<FontFamily>> families;
};

class TextFormat {
 public:
  ~TextFormat();
  HRESULT setWordWrapping(WordWrapping wrapping);
  std::uint32_t getFontFamilyNameLength() const;
  HRESULT getFontFamilyName(std::wstring* name) const;
  float getFontSize() const;

  struct Impl;
  std::unique_ptr<Impl> impl;
};

// One line of a layout: its height, and its baseline and descent measured
// from its top.
struct LineMetrics {
  std::uint32_t length = 0;  // UTF-16 units, the line break included
  float height = 0, baseline = 0, descent = 0;
};

struct TextMetrics {
  float left = 0, top = 0, width = 0, widthIncludingTrailingWhitespace = 0, height = 0;
  float layoutWidth = 0, layoutHeight = 0;
  std::uint32_t maxBidiReorderingDepth = 1;
  std::uint32_t lineCount = 0;
};

// One piece of a hit test: a text range and its box in the layout.
struct HitTestMetrics {
  std::uint32_t textPosition = 0, length = 0;
  float left = 0, top = 0, width = 0, height = 0;
  std::uint32_t bidiLevel = 0;
  bool isText = false, isTrimmed = false;
};

// Positions are UTF-16 code units of the text; a line feed or carriage
// return breaks the line.
class TextLayout {
 public:
  ~TextLayout();
  HRESULT getMetrics(TextMetrics* metrics) const;
  // E_NOT_SUFFICIENT_BUFFER (with actualCount set) when maxCount is too small.
  HRESULT getLineMetrics(LineMetrics* metrics, std::uint32_t maxCount, std::uint32_t* actualCount) const;
  // The caret point at the leading (or trailing) edge of the character at
  // the position, with that character's box; the position after the last
  // character gives the end of the text.
  HRESULT hitTestTextPosition(std::uint32_t position, bool isTrailingHit, float* x, float* y,
                              HitTestMetrics* metrics) const;
  // The character under a point of the layout, and whether the point lies
  // on its trailing half; a point beside the text gives the nearest
  // character of the nearest line, with isInside false.
  HRESULT hitTestPoint(float x, float y, bool* isTrailingHit, bool* isInside, HitTestMetrics* metrics) const;
  // One box per line that the range covers, moved by the origin.
  // E_NOT_SUFFICIENT_BUFFER (with actualCount set) when maxCount is too small.
  HRESULT hitTestTextRange(std::uint32_t position, std::uint32_t length, float originX, float originY,
                           HitTestMetrics* metrics, std::uint32_t maxCount, std::uint32_t* actualCount) const;

  struct Impl;
  std::unique_ptr<Impl> impl;
};

// The sign drawn where a trimmed text is cut.
class InlineObject {
 public:
  std::wstring sign;
  std::shared_ptr<TextFormat> format;
};

class Factory {
 public:
  // Built once per process from the installed fonts.
  HRESULT getSystemFontCollection(std::shared_ptr<FontCollection>* collection, bool checkForUpdates);
  // Text of the font at a size in pixels, laid out at the nearest whole
  // pixel size; family is the name the format reports.
  HRESULT createTextFormat(const std::wstring& family, const Font& font, float size,
                           std::shared_ptr<TextFormat>* format);
  HRESULT createTextLayout(const std::wstring& text, const TextFormat& format, float maxWidth, float maxHeight,
                           std::shared_ptr<TextLayout>* layout);
  HRESULT createEllipsisTrimmingSign(const std::shared_ptr<TextFormat>& format, std::shared_ptr<InlineObject>* sign);
};

HRESULT createFactory(std::shared_ptr<Factory>* factory);

// The user's locale as "language-region" in lower case ("ja-jp"), from the
// process's locale settings; "en-us" when they name none.
std::wstring getUserDefaultLocaleName();

}  // namespace Platform::DWrite

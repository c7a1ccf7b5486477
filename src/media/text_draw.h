#pragma once
// Layout and drawing of the text object, glyph by glyph: characters appear
// one after another in time, inline tags change colour, font, size,
// position, speed and waits, text may run vertically, glyph outlines get
// borders and shadows, and each character can be cut into an image of its
// own. One drawer runs a measuring pass (no target) and then a drawing pass
// over the same text.
//
// A text is laid out up to its first kDefaultCharacterBound characters
// (tags included), which takes about a second: a text of millions would hold
// its frame for minutes. A longer text is cut there and the drawer is marked
// cut. The bound is a size, not a time, so that a frame shows the same on
// any machine under any load. A pass of a render that gives way to an edit
// stops at once (the drawing pass never goes past where the measuring pass
// stopped); that frame is drawn again, and is no cut.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/glyph_font.h"
#include "platform/d2d/glyph_canvas.h"
#include "system/color.h"

namespace System {
class CodeBudget;
}

namespace Media {

class ResourceBuffer;

// What the drawer draws on.
class GlyphTarget {
 public:
  virtual ~GlyphTarget() = default;
  // The outline moved by the offset: stroked when a stroke colour is given
  // and the width is above 0, then filled when a fill colour is given.
  virtual void drawGeometry(const Platform::Glyph::GlyphOutline& geometry, const Platform::Glyph::Color* fill,
                            float offsetX, float offsetY, const Platform::Glyph::Color* stroke, float strokeWidth,
                            Platform::Glyph::StrokeStyle style) = 0;
  virtual void drawLine(float x0, float y0, float x1, float y1, const Platform::Glyph::Color& color, float width,
                        Platform::Glyph::StrokeStyle style) = 0;
  virtual void drawColorBitmap(const Platform::Glyph::ColorGlyphRun& run) = 0;
};

// A target over a canvas of premultiplied pixels.
class CanvasGlyphTarget final : public GlyphTarget {
 public:
  explicit CanvasGlyphTarget(Platform::Glyph::GlyphCanvas& canvas) : canvas_(canvas) {}
  void drawGeometry(const Platform::Glyph::GlyphOutline& geometry, const Platform::Glyph::Color* fill, float offsetX,
                    float offsetY, const Platform::Glyph::Color* stroke, float strokeWidth,
                    Platform::Glyph::StrokeStyle style) override {
    canvas_.drawGeometry(geometry, fill, offsetX, offsetY, stroke, strokeWidth, style);
  }
  void drawLine(float x0, float y0, float x1, float y1, const Platform::Glyph::Color& color, float width,
                Platform::Glyph::StrokeStyle style) override {
    canvas_.drawLine(x0, y0, x1, y1, color, width, style);
  }
  void drawColorBitmap(const Platform::Glyph::ColorGlyphRun& run) override { canvas_.drawBitmap(run); }

 private:
  Platform::Glyph::GlyphCanvas& canvas_;
};

class TextDraw {
 public:
  struct CharacterRect {
    std::int32_t index = 0;
    float time = 0.0f;  // appearance time in seconds
    std::int32_t x = 0, y = 0, width = 0, height = 0;  // the cell in the atlas
    float centerX = 0.0f, centerY = 0.0f;  // in text coordinates
    float z = 0.0f;
  };
  // A character cut out of the atlas: its image, index, appearance time,
  // centre (margins included) and z.
  using SplitCallback = std::function<void(std::unique_ptr<ResourceBuffer> image, std::int32_t index, float time,
                                           float centerX, float centerY, float z)>;

  // text stays owned by the caller and must outlive the drawer. An empty
  // font name means the default family.
  TextDraw(const wchar_t* text, std::wstring baseFontName, float size, float borderFraction, float shadowStrength,
           bool roundJoin, bool bold, bool italic, bool vertical, float lineAlignment, float letterSpacing,
           float lineSpacing, double elapsed, double charactersPerSecond, const System::RGBA& textColor,
           const System::RGBA& secondaryColor);

  // The characters of a text that are laid out, unless set.
  static constexpr std::size_t kDefaultCharacterBound = 100000;
  // Sets the bound of the drawers made from now on (a test changes it);
  // returns the previous bound.
  static std::size_t setCharacterBound(std::size_t characters);

  // One pass: measuring without a target, drawing with one.
  void drawLines(GlyphTarget* target);
  // The drawing pass into a GPU image cleared to transparent, placed as on
  // the image as asked (a cut one holds the middle of the text); nothing
  // when the measuring pass counted no character.
  void draw(ResourceBuffer& image);
  // After a per-character drawing pass into an atlas: every recorded cell
  // that lies inside the atlas as an image of its own.
  void splitCharacters(ResourceBuffer& atlas, const SplitCallback& callback);

  // Results of the measuring pass.
  float maxX = 0.0f, maxY = 0.0f;
  float marginLeft = 0.0f, marginRight = 0.0f, marginTop = 0.0f, marginBottom = 0.0f;
  std::int32_t characterCount = 0;
  double displayClock = 0.0;
  float atlasWidth = 0.0f, atlasHeight = 0.0f;
  std::int32_t firstVisibleIndex = 0;
  bool passComplete = false;
  // The measuring pass stopped at the bound, short of the text's end (not
  // for an edit that waits for the frame, which is then drawn again).
  bool cut = false;

  // Per-character mode: set before the drawing pass; one rectangle per drawn
  // character is recorded instead of drawing at the text position.
  bool perCharacter = false;
  std::vector<CharacterRect> characterRects;

 private:
  struct LineRecord {
    float height, ascent, shift, length;
  };
  struct StrikeSegment {
    float start = 0, end = 0, position = 0, thickness = 0;
    bool present = false;
  };
  enum class Tag { None, Consumed, Clear };

  bool measuring() const { return target_ == nullptr; }
  bool givingWay();
  void begin();
  void setFont(const std::wstring& name, float size, float borderWidth, bool bold, bool italic, bool strikeOut);
  void setColors(const System::RGBA& text, const System::RGBA& secondary);
  void startLine();
  bool layoutLine();
  void endLine();
  void layoutCharacter(std::uint32_t codePoint);
  Tag parseTag();
  void raiseLineToFont();
  void wait(const std::wstring& amount);
  void drawGlyph(float x, float y);
  bool drawColorGlyph(float x, float y);
  void addStrike(float originX, float originY);
  void flushStrikeLine();

  // Construction parameters.
  const wchar_t* text_;
  const wchar_t* textEnd_;
  std::wstring baseFontName_;
  float baseSize_, borderFraction_, shadowStrength_;
  bool roundJoin_, baseBold_, baseItalic_, vertical_;
  float lineAlignment_, letterSpacing_, lineSpacing_;
  double elapsed_, baseSpeed_;
  System::RGBA baseTextColor_, baseSecondaryColor_;

  // Drawing state.
  Resource::FontFace font_;
  Resource::FontGlyph glyph_{font_};
  std::wstring currentFontName_;
  float currentSize_ = 0, borderWidth_ = 0, shadowOffset_ = 0, padding_ = 0, paddingShadow_ = 0;
  bool bold_ = false, italic_ = false, strikeOut_ = false;
  Platform::Glyph::StrokeStyle strokeStyle_ = Platform::Glyph::StrokeStyle::Default;
  System::RGBA textColor_{}, secondaryColor_{};
  Platform::Glyph::Color textBrush_, secondaryBrush_;
  double timePerCharacter_ = 0.0;
  std::int32_t characterIndex_ = 0, proportionalCount_ = 0, lineIndex_ = 0;
  const wchar_t* cursor_ = nullptr;
  const wchar_t* stop_ = nullptr;  // the bound, or where the measuring pass gave way
  std::shared_ptr<System::CodeBudget> budget_;  // of the frame being made, if any
  std::uint32_t sinceLook_ = 0;
  float x_ = 0, y_ = 0, z_ = 0;
  float lineHeight_ = 0, lineAscent_ = 0, lineShift_ = 0, lineLength_ = 0;
  std::vector<LineRecord> lines_;
  StrikeSegment strike_;
  float atlasX_ = 0, atlasLineY_ = 0, atlasTallest_ = 0;
  GlyphTarget* target_ = nullptr;
};

}  // namespace Media

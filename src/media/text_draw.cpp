#include "media/text_draw.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cwchar>
#include <regex>

#include "effect/effect_service.h"
#include "media/gpu_image.h"
#include "system/code_budget.h"
#include "system/exception.h"

namespace Media {

namespace {

namespace Glyph = Platform::Glyph;

constexpr float kMinSize = 1.0f;
constexpr float kMaxSize = 1000.0f;

Glyph::Color toColor(const System::RGBA& c) { return {c.r, c.g, c.b, c.a}; }

std::atomic<std::size_t> g_characterBound{TextDraw::kDefaultCharacterBound};
// Characters between two looks at whether the frame gives way.
constexpr std::uint32_t kCharactersPerLook = 64;
// A tag is looked for no further than this past its "<": a longer one is
// text. Without it, many "<" that open no tag would each be matched against
// the rest of the text.
constexpr std::ptrdiff_t kMaxTagLength = 256;

// The standard decimal conversion: a leading number, false when there is
// none or it is out of range.
bool toNumber(const std::wstring& text, double& value) {
  const wchar_t* begin = text.c_str();
  wchar_t* end = nullptr;
  errno = 0;
  value = std::wcstod(begin, &end);
  return end != begin && errno != ERANGE;
}

// A colour component of a colour tag: six hexadecimal digits or the name of
// a preset colour; false for anything else.
bool findColor(const std::wstring& text, System::RGBA& color) {
  static const std::wregex hex(L"^[0-9a-fA-F]{6}$");
  if (std::regex_match(text, hex)) {
    color = System::parseColorWide(text);
    return true;
  }
  if (text.empty()) return false;
  if (Effect::EffectService* effects = Effect::EffectService::Get()) {
    if (const Effect::PresetColorDefine* preset = effects->palettes.findPresetColor(text)) {
      color = preset->entry.color;
      return true;
    }
  }
  return false;
}

Glyph::GlyphCanvas::PixelFormat canvasFormat(Platform::Gpu::Format format, bool& supported) {
  supported = true;
  switch (format) {
    case Platform::Gpu::FORMAT_R16G16B16A16_FLOAT: return Glyph::GlyphCanvas::PixelFormat::Rgba16Float;
    case Platform::Gpu::FORMAT_R32G32B32A32_FLOAT: return Glyph::GlyphCanvas::PixelFormat::Rgba32Float;
    case Platform::Gpu::FORMAT_R8G8B8A8_UNORM: return Glyph::GlyphCanvas::PixelFormat::Rgba8;
    default: break;
  }
  supported = false;
  return Glyph::GlyphCanvas::PixelFormat::Rgba16Float;
}

}  // namespace

TextDraw::TextDraw(const wchar_t* text, std::wstring baseFontName, float size, float borderFraction,
                   float shadowStrength, bool roundJoin, bool bold, bool italic, bool vertical, float lineAlignment,
                   float letterSpacing, float lineSpacing, double elapsed, double charactersPerSecond,
                   const System::RGBA& textColor, const System::RGBA& secondaryColor)
    : text_(text != nullptr ? text : L""),
      textEnd_(text_ + std::wcslen(text_)),
      baseFontName_(std::move(baseFontName)),
      baseSize_(size),
      borderFraction_(borderFraction),
      shadowStrength_(shadowStrength),
      roundJoin_(roundJoin),
      baseBold_(bold),
      baseItalic_(italic),
      vertical_(vertical),
      lineAlignment_(lineAlignment),
      letterSpacing_(letterSpacing),
      lineSpacing_(lineSpacing),
      elapsed_(elapsed),
      baseSpeed_(charactersPerSecond),
      baseTextColor_(textColor),
      baseSecondaryColor_(secondaryColor) {
  stop_ = text_ + std::min<std::size_t>(textEnd_ - text_, g_characterBound.load());
}

std::size_t TextDraw::setCharacterBound(std::size_t characters) { return g_characterBound.exchange(characters); }

bool TextDraw::givingWay() {
  if (++sinceLook_ < kCharactersPerLook) return false;
  sinceLook_ = 0;
  // An edit waiting for the frame stops the pass, as it stops the frame's
  // scripts: the frame is drawn again after the edit.
  if (budget_ == nullptr || !budget_->interrupted()) return false;
  if (measuring()) stop_ = cursor_;
  return true;
}

void TextDraw::begin() {
  setFont(baseFontName_, baseSize_, baseSize_ * borderFraction_, baseBold_, baseItalic_, false);
  setColors(baseTextColor_, baseSecondaryColor_);
  timePerCharacter_ = baseSpeed_ > 0.0 ? 1.0 / baseSpeed_ : 0.0;
  cursor_ = text_;
  currentFontName_ = baseFontName_;
  y_ = z_ = 0.0f;
  if (measuring()) {
    maxX = maxY = 0.0f;
    marginLeft = marginRight = marginTop = marginBottom = 0.0f;
    firstVisibleIndex = 0;
    atlasWidth = atlasHeight = 0.0f;
    lines_.clear();
  }
  x_ = (!measuring() && vertical_) ? maxX : 0.0f;
  displayClock = 0.0;
  characterIndex_ = proportionalCount_ = lineIndex_ = 0;
  atlasX_ = atlasLineY_ = atlasTallest_ = 0.0f;
  strike_ = StrikeSegment();
}

void TextDraw::setFont(const std::wstring& name, float size, float borderWidth, bool bold, bool italic,
                       bool strikeOut) {
  size = std::clamp(size, kMinSize, kMaxSize);
  font_.setFont(name, size, bold, italic, strikeOut, vertical_);
  currentSize_ = size;
  bold_ = bold;
  italic_ = italic;
  strikeOut_ = strikeOut;
  borderWidth_ = std::max(borderWidth, 0.0f);
  strokeStyle_ = roundJoin_ ? Glyph::StrokeStyle::Round : Glyph::StrokeStyle::Default;
  shadowOffset_ = shadowStrength_ > 0.0f ? 0.05f * size : 0.0f;
  padding_ = borderWidth_ * 0.5f + 1.0f;
  paddingShadow_ = padding_ + shadowOffset_;
}

void TextDraw::setColors(const System::RGBA& text, const System::RGBA& secondary) {
  textColor_ = text;
  secondaryColor_ = secondary;
  textBrush_ = toColor(text);
  secondaryBrush_ = toColor(secondary);
  if (shadowStrength_ > 0.0f) secondaryBrush_.a *= shadowStrength_;
}

void TextDraw::drawLines(GlyphTarget* target) {
  target_ = target;
  budget_ = System::CodeBudget::current();
  sinceLook_ = kCharactersPerLook - 1;  // the first character looks
  begin();
  for (;;) {
    startLine();
    const bool more = layoutLine();
    endLine();
    if (vertical_) {
      x_ -= lineHeight_;
      maxX = std::max(maxX, -x_);
      x_ -= lineSpacing_;
    } else {
      y_ += lineHeight_;
      maxY = std::max(maxY, y_);
      y_ += lineSpacing_;
    }
    if (!measuring() && displayClock > elapsed_) {
      // No later character can be visible.
      flushStrikeLine();
      return;
    }
    flushStrikeLine();
    if (!more) break;
  }
  passComplete = true;
  if (measuring()) characterCount = characterIndex_;
}

void TextDraw::startLine() {
  if (!measuring() && static_cast<std::size_t>(lineIndex_) < lines_.size()) {
    const LineRecord& line = lines_[lineIndex_];
    lineHeight_ = line.height;
    lineAscent_ = line.ascent;
    lineShift_ = line.shift;
    lineLength_ = line.length;
  } else {
    lineHeight_ = font_.lineHeight;
    lineAscent_ = font_.ascent;
    lineShift_ = 0.0f;
    lineLength_ = 0.0f;
  }
  atlasX_ = 0.0f;
  atlasTallest_ = 0.0f;
  if (vertical_) {
    y_ = lineLength_ > 0.0f ? (maxY - lineLength_) * lineAlignment_ + lineShift_ : lineShift_;
  } else {
    x_ = lineLength_ > 0.0f ? (maxX - lineLength_) * lineAlignment_ + lineShift_ : lineShift_;
  }
}

void TextDraw::endLine() {
  if (measuring()) lines_.push_back({lineHeight_, lineAscent_, lineShift_, vertical_ ? y_ : x_});
  ++lineIndex_;
  atlasWidth = std::max(atlasWidth, atlasX_);
  atlasLineY_ += atlasTallest_;
  atlasHeight = std::max(atlasHeight, atlasLineY_);
}

bool TextDraw::layoutLine() {
  for (;;) {
    if (cursor_ >= stop_) {
      cut = cut || (measuring() && cursor_ < textEnd_);
      return false;
    }
    if (givingWay()) return false;
    std::uint32_t code = static_cast<std::uint32_t>(*cursor_);
    if (code == 0) return false;
    ++cursor_;
    if (code >= 0xD800 && code <= 0xDBFF && *cursor_ >= 0xDC00 && *cursor_ <= 0xDFFF) {
      code = 0x10000 + (code - 0xD800) * 1024 + (static_cast<std::uint32_t>(*cursor_) - 0xDC00);
      ++cursor_;
    }
    if (code == L'\n') return true;
    if (code < 32) continue;
    if (code == L'<') {
      const Tag tag = parseTag();
      if (tag == Tag::Consumed) continue;
      if (tag == Tag::Clear) {
        endLine();
        if (vertical_) {
          x_ = measuring() ? 0.0f : maxX;
        } else {
          y_ = 0.0f;
        }
        startLine();
        atlasLineY_ = 0.0f;
        if (*cursor_ == L'\n') ++cursor_;
        continue;
      }
    }
    layoutCharacter(code);
  }
}

void TextDraw::layoutCharacter(std::uint32_t codePoint) {
  if (vertical_) {
    glyph_.setGlyphVertical(codePoint);
    glyph_.offsetX -= lineAscent_;
  } else {
    glyph_.setGlyph(codePoint);
    glyph_.offsetY += lineAscent_;
  }
  const Resource::FontGlyph& g = glyph_;
  if (measuring()) {
    if (vertical_) {
      if (y_ + g.top < 0.0f) {
        lineShift_ += -g.top;
        y_ += -g.top;
      }
      marginTop = std::max(marginTop, padding_ - g.top - y_);
      marginBottom = std::max(marginBottom, paddingShadow_ - g.bottom);
      marginLeft = std::max(marginLeft, padding_ - g.left);
      marginRight = std::max(marginRight, paddingShadow_ + x_ - g.right);
    } else {
      if (x_ + g.left < 0.0f) {
        lineShift_ += -g.left;
        x_ += -g.left;
      }
      marginLeft = std::max(marginLeft, padding_ - g.left - x_);
      marginRight = std::max(marginRight, paddingShadow_ - g.right);
      marginTop = std::max(marginTop, padding_ - g.top - y_);
      marginBottom = std::max(marginBottom, paddingShadow_ - g.bottom);
    }
  }

  // The character's cell in the atlas of per-character images.
  const float cellWidth =
      vertical_ ? std::ceil(font_.lineHeight + padding_ + paddingShadow_)
                : std::ceil(g.advanceX + g.overhangLeft + g.overhangRight + padding_ + paddingShadow_);
  const float cellHeight =
      vertical_ ? std::ceil(g.advanceY + padding_ + paddingShadow_)
                : std::ceil(font_.lineHeight + g.overhangTop + g.overhangBottom + padding_ + paddingShadow_);
  const float cellX = std::ceil(atlasX_);
  const float cellY = std::ceil(atlasLineY_);
  atlasX_ += cellWidth;
  atlasTallest_ = std::max(atlasTallest_, cellHeight);

  if (target_ != nullptr && characterIndex_ >= firstVisibleIndex && displayClock <= elapsed_) {
    if (perCharacter) {
      float insetX = g.overhangLeft + padding_;
      float insetY = g.overhangTop + paddingShadow_;
      if (vertical_) {
        insetX += (font_.ascent - lineAscent_) + lineHeight_;
      } else {
        insetY += font_.ascent - lineAscent_;
      }
      CharacterRect rect;
      rect.index = characterIndex_;
      rect.time = static_cast<float>(displayClock);
      rect.x = static_cast<std::int32_t>(cellX);
      rect.y = static_cast<std::int32_t>(cellY);
      rect.width = static_cast<std::int32_t>(cellWidth);
      rect.height = static_cast<std::int32_t>(cellHeight);
      rect.centerX = cellWidth * 0.5f + x_ - insetX;
      rect.centerY = cellHeight * 0.5f + y_ - insetY;
      rect.z = z_;
      characterRects.push_back(rect);
      drawGlyph(cellX + insetX, cellY + insetY);
    } else {
      drawGlyph(marginLeft + x_, marginTop + y_);
    }
  }

  const float spacing = std::max(letterSpacing_, 0.0f);
  if (vertical_) {
    const float end = y_ + g.advanceY;
    maxY = std::max(maxY, end + spacing);
    y_ = end + letterSpacing_;
    maxX = std::max(maxX, lineHeight_ - x_);
  } else {
    const float end = x_ + g.advanceX;
    maxX = std::max(maxX, end + spacing);
    x_ = end + letterSpacing_;
    maxY = std::max(maxY, y_ + lineHeight_);
  }
  displayClock += timePerCharacter_;
  ++characterIndex_;
  ++proportionalCount_;
}

void TextDraw::raiseLineToFont() {
  if (font_.lineHeight > lineHeight_) {
    lineHeight_ = font_.lineHeight;
    lineAscent_ = font_.ascent;
  }
}

void TextDraw::wait(const std::wstring& amount) {
  double value = 0.0;
  if (!amount.empty() && amount[0] == L'*') {
    toNumber(amount.substr(1), value);
    displayClock += value * proportionalCount_;
    proportionalCount_ = 0;
  } else {
    toNumber(amount, value);
    displayClock += value;
  }
}

TextDraw::Tag TextDraw::parseTag() {
  static const std::wregex colorTag(L"^#([^,>]*)?(?:,([^,>]*))?>");
  static const std::wregex fontTag(L"^@([^>]*)?>");
  static const std::wregex sizeTag(L"^s([*+-]?[0-9.]+)?(?:,([^,>]*))?(?:,([BIS]*))?(?:,([0-9.]+))?>");
  static const std::wregex positionTag(L"^p([+-]?[0-9.]+)?(?:,([+-]?[0-9.]+))?(?:,([+-]?[0-9.]+))?>");
  static const std::wregex speedTag(L"^r([0-9.]+)?>");
  static const std::wregex waitTag(L"^w([*]?[0-9.]+)>");
  static const std::wregex clearTag(L"^c([*]?[0-9.]+)?>");

  const std::wregex* expression = nullptr;
  switch (*cursor_) {
    case L'#': expression = &colorTag; break;
    case L'@': expression = &fontTag; break;
    case L's': expression = &sizeTag; break;
    case L'p': expression = &positionTag; break;
    case L'r': expression = &speedTag; break;
    case L'w': expression = &waitTag; break;
    case L'c': expression = &clearTag; break;
    default: return Tag::None;
  }
  std::wcmatch match;
  const wchar_t* end = cursor_ + std::min(stop_ - cursor_, kMaxTagLength);
  // Every tag ends with ">": without one in reach the slow match is not
  // tried (a text of many "<" that open no tag).
  if (std::find(cursor_, end, L'>') == end) return Tag::None;
  if (!std::regex_search(cursor_, end, match, *expression, std::regex_constants::match_continuous))
    return Tag::None;
  const auto group = [&match](int i) { return match[i].matched ? match[i].str() : std::wstring(); };
  const wchar_t letter = *cursor_;

  // Numbers are converted before anything changes: one that does not convert
  // leaves the "<" as text.
  double numbers[5] = {};
  bool given[5] = {};
  const auto number = [&](int i) {
    given[i] = match[i].matched && !match[i].str().empty();
    if (!given[i]) return true;
    std::wstring text = match[i].str();
    if (text[0] == L'*') text.erase(0, 1);
    return toNumber(text, numbers[i]);
  };
  switch (letter) {
    case L's':
      if (!number(1) || !number(4)) return Tag::None;
      break;
    case L'p':
      if (!number(1) || !number(2) || !number(3)) return Tag::None;
      if (!given[1] || !given[2]) return Tag::None;
      break;
    case L'r':
    case L'w':
    case L'c':
      if (!number(1)) return Tag::None;
      break;
    default: break;
  }
  cursor_ += match.length(0);

  switch (letter) {
    case L'#': {
      flushStrikeLine();
      System::RGBA text = baseTextColor_, secondary = baseSecondaryColor_;
      findColor(group(1), text);
      findColor(group(2), secondary);
      setColors(text, secondary);
      return Tag::Consumed;
    }
    case L'@': {
      flushStrikeLine();
      currentFontName_ = group(1).empty() ? baseFontName_ : group(1);
      setFont(currentFontName_, currentSize_, borderWidth_, bold_, italic_, strikeOut_);
      raiseLineToFont();
      return Tag::Consumed;
    }
    case L's': {
      flushStrikeLine();
      float size = baseSize_;
      if (given[1]) {
        const std::wstring text = group(1);
        if (text[0] == L'*') {
          size = static_cast<float>(numbers[1] * currentSize_);
        } else if (text[0] == L'+' || text[0] == L'-') {
          size = static_cast<float>(currentSize_ + numbers[1]);
        } else {
          size = static_cast<float>(numbers[1]);
        }
      }
      size = std::clamp(size, kMinSize, kMaxSize);
      if (!group(2).empty()) currentFontName_ = group(2);
      bool bold = bold_, italic = italic_, strikeOut = strikeOut_;
      if (match[3].matched) {
        const std::wstring styles = group(3);
        bold = styles.find(L'B') != std::wstring::npos;
        italic = styles.find(L'I') != std::wstring::npos;
        strikeOut = styles.find(L'S') != std::wstring::npos;
      }
      const float border = given[4] ? std::min(static_cast<float>(numbers[4]), size) : borderFraction_ * baseSize_;
      setFont(currentFontName_, size, border, bold, italic, strikeOut);
      raiseLineToFont();
      return Tag::Consumed;
    }
    case L'p': {
      flushStrikeLine();
      const auto place = [&](int i, float& pen) {
        const wchar_t sign = group(i)[0];
        pen = (sign == L'+' || sign == L'-') ? pen + static_cast<float>(numbers[i]) : static_cast<float>(numbers[i]);
      };
      place(1, x_);
      place(2, y_);
      if (given[3]) place(3, z_);
      return Tag::Consumed;
    }
    case L'r': {
      const double speed = given[1] ? numbers[1] : baseSpeed_;
      timePerCharacter_ = speed > 0.0 ? 1.0 / speed : 0.0;
      return Tag::Consumed;
    }
    case L'w':
      wait(group(1));
      return Tag::Consumed;
    case L'c':
      if (given[1]) wait(group(1));
      proportionalCount_ = 0;
      if (elapsed_ >= displayClock) firstVisibleIndex = characterIndex_;
      return Tag::Clear;
    default: return Tag::None;
  }
}

void TextDraw::drawGlyph(float x, float y) {
  const float originX = x + glyph_.offsetX;
  const float originY = y + glyph_.offsetY;
  if (drawColorGlyph(originX, originY)) return;

  Glyph::GlyphOutline outline;
  const Platform::HRESULT hr =
      font_.face->getGlyphRunOutline(font_.size, &glyph_.glyphIndex, nullptr, 1, false, false, &outline);
  System::checkHresult(hr, "font.get()->GetGlyphRunOutline", "Media::TextDraw::drawGlyph");
  if (shadowOffset_ > 0.0f) {
    target_->drawGeometry(outline, &secondaryBrush_, originX + shadowOffset_, originY + shadowOffset_,
                          &secondaryBrush_, borderWidth_, strokeStyle_);
  }
  target_->drawGeometry(outline, &textBrush_, originX, originY, &secondaryBrush_, borderWidth_, strokeStyle_);
  if (font_.strikeThickness > 0.0f && !perCharacter) addStrike(originX, originY);
}

bool TextDraw::drawColorGlyph(float originX, float originY) {
  constexpr std::uint32_t kFormats = Glyph::kImageFormatColr | Glyph::kImageFormatSvg | Glyph::kImageFormatPng |
                                     Glyph::kImageFormatJpeg | Glyph::kImageFormatTiff |
                                     Glyph::kImageFormatPremultipliedB8G8R8A8;
  std::vector<Glyph::ColorGlyphRun> runs;
  if (Platform::failed(font_.face->translateColorGlyph(originX, originY, glyph_.glyphIndex, font_.size, kFormats, 0,
                                                       &runs))) {
    return false;
  }
  for (const Glyph::ColorGlyphRun& run : runs) {
    if (run.format == Glyph::ColorGlyphRun::Format::Bitmap) {
      target_->drawColorBitmap(run);
      continue;
    }
    Glyph::GlyphOutline layer;
    const Platform::HRESULT hr =
        font_.face->getGlyphRunOutline(font_.size, &run.glyphIndex, nullptr, 1, false, false, &layer);
    System::checkHresult(hr, "font.get()->GetGlyphRunOutline", "Media::TextDraw::drawColorGlyph");
    const Glyph::Color color = run.usesTextColor ? textBrush_ : Glyph::Color{run.red, run.green, run.blue, run.alpha};
    target_->drawGeometry(layer, &color, originX, originY, nullptr, 0.0f, strokeStyle_);
  }
  return true;
}

void TextDraw::addStrike(float originX, float originY) {
  StrikeSegment segment;
  segment.thickness = font_.strikeThickness;
  segment.present = true;
  if (vertical_) {
    segment.position = originX + glyph_.advanceX * 0.5f;
    segment.start = originY;
    segment.end = originY + glyph_.advanceY;
  } else {
    segment.position = originY - font_.strikeOffset;
    segment.start = originX;
    segment.end = originX + glyph_.advanceX;
  }
  if (strike_.present && strike_.position == segment.position && strike_.thickness == segment.thickness) {
    strike_.end = segment.end;
    return;
  }
  flushStrikeLine();
  strike_ = segment;
}

void TextDraw::flushStrikeLine() {
  if (!strike_.present) return;
  strike_.present = false;
  if (target_ == nullptr) return;
  const float inset = borderWidth_ * 0.5f;
  const float start = strike_.start + inset, end = strike_.end - inset;
  const auto line = [&](float shift, const Glyph::Color& color, float width) {
    if (vertical_) {
      target_->drawLine(strike_.position + shift, start + shift, strike_.position + shift, end + shift, color, width,
                        strokeStyle_);
    } else {
      target_->drawLine(start + shift, strike_.position + shift, end + shift, strike_.position + shift, color, width,
                        strokeStyle_);
    }
  };
  if (shadowOffset_ > 0.0f) line(shadowOffset_, secondaryBrush_, borderWidth_ + strike_.thickness);
  if (borderWidth_ > 0.0f) line(0.0f, secondaryBrush_, borderWidth_ + strike_.thickness);
  line(0.0f, textBrush_, strike_.thickness);
}

void TextDraw::draw(ResourceBuffer& image) {
  if (characterCount == 0 || image.texture == nullptr) return;
  bool supported = false;
  const Glyph::GlyphCanvas::PixelFormat format = canvasFormat(image.format, supported);
  // A format that cannot be drawn into gives no target: nothing is drawn.
  if (!supported) return;
  Glyph::GlyphCanvas canvas(image.width, image.height, format);
  // A cut image keeps the middle of the text.
  canvas.translate(-static_cast<float>(image.cutX), -static_cast<float>(image.cutY));
  CanvasGlyphTarget target(canvas);
  drawLines(&target);
  canvas.end();
  // A canvas too large to allocate has no pixels: nothing to upload.
  if (canvas.bits() == nullptr) return;
  Direct3DService::Get()->context->updateSubresource(*image.texture, nullptr, canvas.bits(), canvas.rowPitch(), 0);
}

void TextDraw::splitCharacters(ResourceBuffer& atlas, const SplitCallback& callback) {
  if (atlas.texture == nullptr) return;
  for (const CharacterRect& rect : characterRects) {
    if (rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0 ||
        static_cast<std::uint64_t>(rect.x) + static_cast<std::uint64_t>(rect.width) > atlas.width ||
        static_cast<std::uint64_t>(rect.y) + static_cast<std::uint64_t>(rect.height) > atlas.height) {
      continue;
    }
    auto cell = std::make_unique<ResourceBuffer>(static_cast<std::uint32_t>(rect.width),
                                                 static_cast<std::uint32_t>(rect.height), atlas.format);
    Platform::Gpu::Box box;
    box.left = static_cast<std::uint32_t>(rect.x);
    box.top = static_cast<std::uint32_t>(rect.y);
    box.right = box.left + static_cast<std::uint32_t>(rect.width);
    box.bottom = box.top + static_cast<std::uint32_t>(rect.height);
    Direct3DService::Get()->context->copySubresourceRegion(*cell->texture, 0, 0, 0, *atlas.texture, &box);
    callback(std::move(cell), rect.index, rect.time, rect.centerX + marginLeft, rect.centerY + marginTop, rect.z);
  }
}

}  // namespace Media

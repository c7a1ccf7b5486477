#include "platform/d2d/dwrite.h"

#include "platform/d2d/d2d_impl.h"
#include "platform/d2d/glyph_face.h"

#include <fontconfig/fontconfig.h>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace Platform::DWrite {
namespace {

std::wstring lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return text;
}

std::wstring widen(const char* text) { return QString::fromUtf8(text).toStdWString(); }

std::wstring language(const std::wstring& locale) {
  const auto dash = locale.find(L'-');
  return dash == std::wstring::npos ? locale : locale.substr(0, dash);
}

int stretchFromWidth(int width) {
  static const int widths[] = {50, 63, 75, 87, 100, 113, 125, 150, 200};
  int best = 0;
  for (int i = 1; i < 9; ++i)
    if (std::abs(widths[i] - width) < std::abs(widths[best] - width)) best = i;
  return best + 1;
}

FontStyle styleFromSlant(int slant) {
  if (slant == FC_SLANT_ITALIC) return FontStyle::Italic;
  if (slant == FC_SLANT_OBLIQUE) return FontStyle::Oblique;
  return FontStyle::Normal;
}

// How far a face's weight is from the wanted one, in the order the usual
// font matching tries weights.
int weightDistance(int wanted, int weight) {
  if (weight == wanted) return 0;
  if (wanted >= 400 && wanted <= 500) {
    if (weight > wanted && weight <= 500) return weight - wanted;
    if (weight < wanted) return 1000 + (wanted - weight);
    return 2000 + (weight - wanted);
  }
  if (wanted < 400) return weight < wanted ? wanted - weight : 1000 + (weight - wanted);
  return weight > wanted ? weight - wanted : 1000 + (wanted - weight);
}

struct FaceRecord {
  std::vector<std::pair<std::wstring, std::wstring>> names;  // family name, language
  std::string file;
  std::uint32_t index = 0;
  int weight = 400, stretch = 5;
  FontStyle style = FontStyle::Normal;
};

std::wstring localeOf(const std::wstring& language) { return language == L"en" ? L"en-us" : language; }

std::shared_ptr<FontCollection> buildCollection() {
  auto collection = std::make_shared<FontCollection>();
  // A configuration of our own, released when the list is read.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return collection;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_FILE, FC_INDEX,
                                          FC_SCALABLE, nullptr);
  FcFontSet* set = FcFontList(config, pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  std::vector<FaceRecord> faces;
  for (int i = 0; set != nullptr && i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    FcBool scalable = FcFalse;
    if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) continue;
    FaceRecord face;
    FcChar8* text = nullptr;
    for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &text) == FcResultMatch; ++n) {
      FcChar8* lang = nullptr;
      const std::wstring languageName =
          FcPatternGetString(font, FC_FAMILYLANG, n, &lang) == FcResultMatch ? widen(reinterpret_cast<char*>(lang)) : L"en";
      face.names.emplace_back(widen(reinterpret_cast<char*>(text)), lower(languageName));
    }
    if (face.names.empty() || FcPatternGetString(font, FC_FILE, 0, &text) != FcResultMatch) continue;
    face.file = reinterpret_cast<char*>(text);
    int value = 0;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &value) == FcResultMatch) face.index = static_cast<std::uint32_t>(value);
    if (FcPatternGetInteger(font, FC_WEIGHT, 0, &value) == FcResultMatch)
      face.weight = std::clamp(FcWeightToOpenType(value), 1, 999);
    if (FcPatternGetInteger(font, FC_SLANT, 0, &value) == FcResultMatch) face.style = styleFromSlant(value);
    if (FcPatternGetInteger(font, FC_WIDTH, 0, &value) == FcResultMatch) face.stretch = stretchFromWidth(value);
    faces.push_back(std::move(face));
  }
  if (set != nullptr) FcFontSetDestroy(set);
  FcConfigDestroy(config);

  // Families by their first name; faces nearest the regular one first.
  std::sort(faces.begin(), faces.end(), [](const FaceRecord& a, const FaceRecord& b) {
    const auto key = [](const FaceRecord& f) {
      return std::make_tuple(f.names[0].first, std::abs(f.stretch - 5), static_cast<int>(f.style),
                             std::abs(f.weight - 400), f.weight, f.file, f.index);
    };
    return key(a) < key(b);
  });
  std::map<std::wstring, std::shared_ptr<FontFamily>> byName;
  for (const FaceRecord& face : faces) {
    std::shared_ptr<FontFamily>& family = byName[face.names[0].first];
    if (!family) {
      family = std::make_shared<FontFamily>();
      family->names = std::make_shared<LocalizedStrings>();
      collection->families.push_back(family);
    }
    // A family takes each language's first name; a face whose language has
    // a second name carries that as its own (Win32) family name.
    std::map<std::wstring, std::vector<std::wstring>> byLanguage;
    for (const auto& [name, lang] : face.names) byLanguage[lang].push_back(name);
    for (const auto& [lang, names] : byLanguage) {
      const std::wstring locale = localeOf(lang);
      auto& entries = family->names->entries;
      if (std::none_of(entries.begin(), entries.end(), [&](const auto& e) { return e.first == locale; }))
        entries.emplace_back(locale, names.front());
    }
    auto font = std::make_shared<Font>();
    font->file = face.file;
    font->faceIndex = face.index;
    font->weight = face.weight;
    font->stretch = face.stretch;
    font->style = face.style;
    font->family = family;
    for (const auto& [lang, names] : byLanguage) {
      if (names.size() < 2) continue;
      if (!font->win32FamilyNames) font->win32FamilyNames = std::make_shared<LocalizedStrings>();
      font->win32FamilyNames->entries.emplace_back(localeOf(lang), names.back());
    }
    family->fonts.push_back(std::move(font));
  }
  return collection;
}

bool haveApplication() { return QGuiApplication::instance() != nullptr; }

// The face of the file by the names the file gives it, with unhinted
// advances and no kerning, as the glyph engine places glyphs; Qt lays text
// out at whole pixel sizes.
QFont makeFont(const Glyph::GlyphFace& face, int pixelSize) {
  QFont font(QString::fromStdString(face.getFamilyName()));
  font.setStyleName(QString::fromStdString(face.getStyleName()));
  font.setPixelSize(pixelSize);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(false);
  return font;
}

}  // namespace

// Strings and the collection.

HRESULT LocalizedStrings::findLocaleName(const std::wstring& locale, std::uint32_t* index, bool* exists) const {
  *index = 0;
  *exists = false;
  const std::wstring wanted = lower(locale);
  for (std::uint32_t pass = 0; pass < 2 && !*exists; ++pass) {
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
      const std::wstring have = lower(entries[i].first);
      if (pass == 0 ? have == wanted : language(have) == language(wanted)) {
        *index = i;
        *exists = true;
        break;
      }
    }
  }
  return S_OK;
}

HRESULT LocalizedStrings::getStringLength(std::uint32_t index, std::uint32_t* length) const {
  if (index >= entries.size()) return E_INVALIDARG;
  *length = static_cast<std::uint32_t>(entries[index].second.size());
  return S_OK;
}

HRESULT LocalizedStrings::getString(std::uint32_t index, std::wstring* text) const {
  if (index >= entries.size()) return E_INVALIDARG;
  *text = entries[index].second;
  return S_OK;
}

HRESULT Font::getFontFamily(std::shared_ptr<FontFamily>* result) const {
  *result = family.lock();
  return *result ? S_OK : E_UNEXPECTED;
}

HRESULT Font::getInformationalStrings(InformationalStringId id, std::shared_ptr<LocalizedStrings>* strings,
                                      bool* exists) const {
  strings->reset();
  *exists = false;
  if (id == InformationalStringId::Win32FamilyNames && win32FamilyNames) {
    *strings = win32FamilyNames;
    *exists = true;
  }
  return S_OK;
}

HRESULT FontFamily::getFamilyNames(std::shared_ptr<LocalizedStrings>* result) const {
  *result = names;
  return S_OK;
}

HRESULT FontFamily::getFont(std::uint32_t index, std::shared_ptr<Font>* font) const {
  if (index >= fonts.size()) return E_INVALIDARG;
  *font = fonts[index];
  return S_OK;
}

HRESULT FontFamily::getFirstMatchingFont(int weight, int stretch, FontStyle style,
                                         std::shared_ptr<Font>* font) const {
  if (fonts.empty()) return DWRITE_E_NOFONT;
  const auto styleRank = [style](FontStyle have) {
    if (have == style) return 0;
    if (style != FontStyle::Normal && have != FontStyle::Normal) return 1;
    return 2;
  };
  const auto rank = [&](const std::shared_ptr<Font>& f) {
    return std::make_tuple(styleRank(f->style), std::abs(f->stretch - stretch), weightDistance(weight, f->weight));
  };
  const std::shared_ptr<Font>& best =
      *std::min_element(fonts.begin(), fonts.end(), [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
  std::uint32_t simulations = Glyph::kSimulationNone;
  if (weight >= 600 && best->weight < 600) simulations |= Glyph::kSimulationBold;
  if (style != FontStyle::Normal && best->style == FontStyle::Normal) simulations |= Glyph::kSimulationOblique;
  if (simulations == best->simulations) {
    *font = best;
  } else {
    auto simulated = std::make_shared<Font>(*best);
    simulated->simulations = simulations;
    *font = std::move(simulated);
  }
  return S_OK;
}

HRESULT FontCollection::getFontFamily(std::uint32_t index, std::shared_ptr<FontFamily>* family) const {
  if (index >= families.size()) return E_INVALIDARG;
  *family = families[index];
  return S_OK;
}

HRESULT FontCollection::findFamilyName(const std::wstring& name, std::uint32_t* index, bool* exists) const {
  *index = 0;
  *exists = false;
  const std::wstring wanted = lower(name);
  for (std::uint32_t i = 0; i < families.size(); ++i) {
    for (const auto& entry : families[i]->names->entries) {
      if (lower(entry.second) == wanted) {
        *index = i;
        *exists = true;
        return S_OK;
      }
    }
  }
  return S_OK;
}

// Text.

// The face's vertical metrics in pixels: every line of a layout is one
// line height tall with its baseline one ascent below its top.
struct LineBox {
  float ascent = 0, descent = 0, height = 0;
};

struct TextFormat::Impl {
  std::wstring family;
  float size = 0;
  QFont font;
  LineBox box;
  WordWrapping wrapping = WordWrapping::Wrap;
};

struct TextLayout::Impl {
  QString text;
  QFont font;
  LineBox box;
  float maxWidth = 0, maxHeight = 0;
  WordWrapping wrapping = WordWrapping::Wrap;
};

TextFormat::~TextFormat() = default;
TextLayout::~TextLayout() = default;

HRESULT TextFormat::setWordWrapping(WordWrapping wrapping) {
  impl->wrapping = wrapping;
  return S_OK;
}

std::uint32_t TextFormat::getFontFamilyNameLength() const { return static_cast<std::uint32_t>(impl->family.size()); }

HRESULT TextFormat::getFontFamilyName(std::wstring* name) const {
  *name = impl->family;
  return S_OK;
}

float TextFormat::getFontSize() const { return impl->size; }

namespace {

// Lines of the layout's text placed top to bottom from (0, 0); the widths
// and height as DirectWrite measures them.
struct LaidOut {
  float width = 0, widthWithSpaces = 0, height = 0;
  std::uint32_t lines = 0;
};

LaidOut layOut(const TextLayout::Impl& impl, QTextLayout& layout) {
  QTextOption option;
  option.setWrapMode(impl.wrapping == WordWrapping::NoWrap ? QTextOption::NoWrap
                                                           : QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setUseDesignMetrics(true);
  layout.setTextOption(option);
  LaidOut result;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(impl.maxWidth);
    // Qt puts the baseline one of its own ascents below the line's position.
    line.setPosition(QPointF(0, result.height + impl.box.ascent - line.ascent()));
    result.width = std::max(result.width, static_cast<float>(line.naturalTextWidth()));
    result.widthWithSpaces = std::max(result.widthWithSpaces, static_cast<float>(line.horizontalAdvance()));
    result.height += impl.box.height;
    ++result.lines;
  }
  layout.endLayout();
  return result;
}

}  // namespace

HRESULT TextLayout::getMetrics(TextMetrics* metrics) const {
  if (!haveApplication()) return E_UNEXPECTED;
  QTextLayout layout(impl->text, impl->font);
  LaidOut laid = layOut(*impl, layout);
  if (laid.lines == 0) {
    // An empty text still takes one line.
    laid.height = impl->box.height;
    laid.lines = 1;
  }
  *metrics = TextMetrics{};
  metrics->width = laid.width;
  metrics->widthIncludingTrailingWhitespace = std::max(laid.width, laid.widthWithSpaces);
  metrics->height = laid.height;
  metrics->layoutWidth = impl->maxWidth;
  metrics->layoutHeight = impl->maxHeight;
  metrics->lineCount = laid.lines;
  return S_OK;
}

HRESULT TextLayout::getLineMetrics(LineMetrics* metrics, std::uint32_t maxCount, std::uint32_t* actualCount) const {
  if (actualCount == nullptr) return E_POINTER;
  if (!haveApplication()) return E_UNEXPECTED;
  QTextLayout layout(impl->text, impl->font);
  layOut(*impl, layout);
  const auto count = static_cast<std::uint32_t>(std::max(1, layout.lineCount()));
  *actualCount = count;
  if (count > maxCount || metrics == nullptr) return E_NOT_SUFFICIENT_BUFFER;
  for (std::uint32_t i = 0; i < count; ++i) {
    LineMetrics& line = metrics[i];
    line.length = i < static_cast<std::uint32_t>(layout.lineCount())
                      ? static_cast<std::uint32_t>(layout.lineAt(static_cast<int>(i)).textLength())
                      : 0;
    line.height = impl->box.height;
    line.baseline = impl->box.ascent;
    line.descent = impl->box.descent;
  }
  return S_OK;
}

namespace {

// The top of a line: every line is one line height tall.
float lineTop(const TextLayout::Impl& impl, const QTextLine& line) {
  return static_cast<float>(line.lineNumber()) * impl.box.height;
}

// The line that holds a position: the last line starting at or before it.
QTextLine lineAt(const QTextLayout& layout, int position) {
  QTextLine found = layout.lineAt(0);
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    if (line.textStart() <= position) found = line;
  }
  return found;
}

// The line's end without its line break.
int lineEnd(const QTextLayout& layout, const QTextLine& line) {
  int end = line.textStart() + line.textLength();
  if (end > line.textStart() && layout.text()[end - 1] == QChar(QChar::LineSeparator)) --end;
  return end;
}

// The units of the character at a position (2 for a surrogate pair).
int unitsAt(const QString& text, int position) {
  if (position + 1 < text.size() && text[position].isHighSurrogate() && text[position + 1].isLowSurrogate()) return 2;
  return position < text.size() ? 1 : 0;
}

HitTestMetrics characterBox(const TextLayout::Impl& impl, const QTextLayout& layout, const QTextLine& line,
                            int position) {
  const int units = unitsAt(layout.text(), position);
  HitTestMetrics box;
  box.textPosition = static_cast<std::uint32_t>(position);
  box.length = static_cast<std::uint32_t>(units);
  box.left = static_cast<float>(line.cursorToX(position));
  box.width = units == 0 ? 0.0f : static_cast<float>(line.cursorToX(position + units)) - box.left;
  box.top = lineTop(impl, line);
  box.height = impl.box.height;
  box.isText = units != 0;
  return box;
}

}  // namespace

HRESULT TextLayout::hitTestTextPosition(std::uint32_t position, bool isTrailingHit, float* x, float* y,
                                        HitTestMetrics* metrics) const {
  if (x == nullptr || y == nullptr || metrics == nullptr) return E_POINTER;
  if (!haveApplication()) return E_UNEXPECTED;
  QTextLayout layout(impl->text, impl->font);
  layOut(*impl, layout);
  const int at = static_cast<int>(std::min<std::uint32_t>(position, static_cast<std::uint32_t>(impl->text.size())));
  const QTextLine line = lineAt(layout, at);
  *metrics = characterBox(*impl, layout, line, at);
  *x = metrics->left + (isTrailingHit ? metrics->width : 0.0f);
  *y = metrics->top;
  return S_OK;
}

HRESULT TextLayout::hitTestPoint(float x, float y, bool* isTrailingHit, bool* isInside,
                                 HitTestMetrics* metrics) const {
  if (isTrailingHit == nullptr || isInside == nullptr || metrics == nullptr) return E_POINTER;
  if (!haveApplication()) return E_UNEXPECTED;
  QTextLayout layout(impl->text, impl->font);
  layOut(*impl, layout);
  QTextLine line = layout.lineAt(0);
  for (int i = 0; i < layout.lineCount(); ++i) {
    if (lineTop(*impl, layout.lineAt(i)) <= y) line = layout.lineAt(i);
  }
  const int start = line.textStart(), end = lineEnd(layout, line);
  const int boundary = std::clamp(line.xToCursor(x, QTextLine::CursorBetweenCharacters), start, end);
  // The nearest boundary is the leading edge of the character after it, or
  // the trailing edge of the one before when the point lies left of it.
  int character = boundary;
  bool trailing = false;
  if (boundary > start && (x < line.cursorToX(boundary) || boundary == end)) {
    character = boundary - 1;
    if (character > start && layout.text()[character].isLowSurrogate()) --character;
    trailing = true;
  }
  *metrics = characterBox(*impl, layout, line, character);
  *isTrailingHit = trailing;
  const float top = lineTop(*impl, line);
  *isInside = y >= top && y < top + impl->box.height && x >= line.cursorToX(start) && x < line.cursorToX(end);
  return S_OK;
}

HRESULT TextLayout::hitTestTextRange(std::uint32_t position, std::uint32_t length, float originX, float originY,
                                     HitTestMetrics* metrics, std::uint32_t maxCount,
                                     std::uint32_t* actualCount) const {
  if (actualCount == nullptr) return E_POINTER;
  if (!haveApplication()) return E_UNEXPECTED;
  QTextLayout layout(impl->text, impl->font);
  layOut(*impl, layout);
  const int from = static_cast<int>(std::min<std::uint32_t>(position, static_cast<std::uint32_t>(impl->text.size())));
  const int to = static_cast<int>(std::min<std::uint64_t>(std::uint64_t{position} + length, static_cast<std::uint64_t>(impl->text.size())));
  std::vector<HitTestMetrics> boxes;
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    const int start = line.textStart(), stop = line.textStart() + line.textLength();
    const int a = std::max(from, start), b = std::min(to, stop);
    if (a >= b) continue;
    HitTestMetrics box;
    box.textPosition = static_cast<std::uint32_t>(a);
    box.length = static_cast<std::uint32_t>(b - a);
    box.left = originX + static_cast<float>(line.cursorToX(a));
    // A covered line break shows as the width of a space.
    const float right = b > lineEnd(layout, line) ? static_cast<float>(line.cursorToX(lineEnd(layout, line)) +
                                                                       QFontMetricsF(impl->font).horizontalAdvance(u' '))
                                                  : static_cast<float>(line.cursorToX(b));
    box.width = right + originX - box.left;
    box.top = originY + lineTop(*impl, line);
    box.height = impl->box.height;
    box.isText = true;
    boxes.push_back(box);
  }
  *actualCount = static_cast<std::uint32_t>(boxes.size());
  if (boxes.size() > maxCount || (metrics == nullptr && !boxes.empty())) return E_NOT_SUFFICIENT_BUFFER;
  std::copy(boxes.begin(), boxes.end(), metrics);
  return S_OK;
}

}  // namespace Platform::DWrite

namespace Platform::D2d {

namespace {

// Off (one relaxed load a text) but in tests that read what is drawn.
std::atomic<bool> recording{false};
std::mutex recorderMutex;
std::function<void(const std::wstring&)> recorder;

void recordDrawnText(const QString& text) {
  if (!recording.load(std::memory_order_relaxed)) return;
  std::lock_guard lock(recorderMutex);
  if (recorder) recorder(text.toStdWString());
}

}  // namespace

void setDrawnTextRecorder(std::function<void(const std::wstring& text)> made) {
  std::lock_guard lock(recorderMutex);
  recorder = std::move(made);
  recording.store(static_cast<bool>(recorder), std::memory_order_relaxed);
}

// Here, beside the layout it draws.
void RenderTarget::drawTextLayout(Point2F origin, const DWrite::TextLayout& layout, Brush& brush,
                                  std::uint32_t options) {
  QPainter* painter = activePainter(*this);
  if (painter == nullptr || !DWrite::haveApplication()) return;
  recordDrawnText(layout.impl->text);
  QTextLayout text(layout.impl->text, layout.impl->font);
  DWrite::layOut(*layout.impl, text);
  painter->save();
  if ((options & DRAW_TEXT_OPTIONS_CLIP) != 0)
    painter->setClipRect(QRectF(origin.x, origin.y, layout.impl->maxWidth, layout.impl->maxHeight), Qt::IntersectClip);
  painter->setOpacity(brush.opacity);
  painter->setPen(QPen(qtBrush(brush), 1));
  text.draw(painter, QPointF(origin.x, origin.y));
  painter->restore();
}

}  // namespace Platform::D2d

namespace Platform::DWrite {

HRESULT Factory::getSystemFontCollection(std::shared_ptr<FontCollection>* collection, bool) {
  static std::once_flag once;
  static std::shared_ptr<FontCollection> system;
  std::call_once(once, [] { system = buildCollection(); });
  *collection = system;
  return S_OK;
}

HRESULT Factory::createTextFormat(const std::wstring& family, const Font& font, float size,
                                  std::shared_ptr<TextFormat>* format) {
  if (format == nullptr) return E_POINTER;
  if (!(size > 0) || family.empty()) return E_INVALIDARG;
  if (!haveApplication()) return E_UNEXPECTED;
  std::shared_ptr<Glyph::GlyphFace> face;
  if (const HRESULT hr = Glyph::createGlyphFace(font.file, font.faceIndex, &face); failed(hr)) return hr;
  FontMetrics metrics;
  face->getMetrics(&metrics);
  // The metrics at the size the text is laid out at.
  const int pixelSize = std::max(1, static_cast<int>(std::lround(size)));
  const float scale = static_cast<float>(pixelSize) / static_cast<float>(metrics.designUnitsPerEm);
  auto made = std::make_shared<TextFormat>();
  made->impl = std::make_unique<TextFormat::Impl>();
  made->impl->family = family;
  made->impl->size = size;
  made->impl->font = makeFont(*face, pixelSize);
  made->impl->box = {static_cast<float>(metrics.ascent) * scale, static_cast<float>(metrics.descent) * scale,
                     static_cast<float>(metrics.ascent + metrics.descent + metrics.lineGap) * scale};
  *format = std::move(made);
  return S_OK;
}

HRESULT Factory::createTextLayout(const std::wstring& text, const TextFormat& format, float maxWidth, float maxHeight,
                                  std::shared_ptr<TextLayout>* layout) {
  if (layout == nullptr) return E_POINTER;
  if (!(maxWidth >= 0) || !(maxHeight >= 0)) return E_INVALIDARG;
  auto made = std::make_shared<TextLayout>();
  made->impl = std::make_unique<TextLayout::Impl>();
  made->impl->text = QString::fromStdWString(text);
  // Line feeds and carriage returns break lines, as the separator does;
  // one unit for one keeps the positions.
  for (qsizetype i = 0; i < made->impl->text.size(); ++i) {
    const QChar c = made->impl->text[i];
    if (c == u'\n' || c == u'\r') made->impl->text[i] = QChar(QChar::LineSeparator);
  }
  made->impl->font = format.impl->font;
  made->impl->box = format.impl->box;
  made->impl->maxWidth = maxWidth;
  made->impl->maxHeight = maxHeight;
  made->impl->wrapping = format.impl->wrapping;
  *layout = std::move(made);
  return S_OK;
}

HRESULT Factory::createEllipsisTrimmingSign(const std::shared_ptr<TextFormat>& format,
                                            std::shared_ptr<InlineObject>* sign) {
  if (sign == nullptr) return E_POINTER;
  if (!format) return E_INVALIDARG;
  auto made = std::make_shared<InlineObject>();
  made->sign = L"\u2026";
  made->format = format;
  *sign = std::move(made);
  return S_OK;
}

HRESULT createFactory(std::shared_ptr<Factory>* factory) {
  if (factory == nullptr) return E_POINTER;
  *factory = std::make_shared<Factory>();
  return S_OK;
}

std::wstring getUserDefaultLocaleName() {
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    value = std::getenv(name);
    if (value != nullptr && *value != '\0') break;
  }
  std::string text = value != nullptr ? value : "";
  text = text.substr(0, text.find_first_of(".@"));
  if (text.empty() || text == "C" || text == "POSIX") return L"en-us";
  std::wstring locale = lower(widen(text.c_str()));
  std::replace(locale.begin(), locale.end(), L'_', L'-');
  return locale;
}

}  // namespace Platform::DWrite

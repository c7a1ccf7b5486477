#include <QColor>
#include <QDomDocument>
#include <QHash>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/d2d/d2d.h"
#include "platform/d2d/d2d_impl.h"
#include "platform/d2d/gated_painter_impl.h"

namespace Platform::D2d {

struct SvgDocument::Impl {
  QDomDocument document;
  SizeF viewport;
};

struct SvgElement::Impl {
  QDomElement element;

};

namespace {

// What a figure may cost before the SVG library sees it: its parser and
// renderer recurse once per level of nesting, and every <use> draws its
// target again, so a small file can nest or repeat without end.
constexpr std::size_t kMaxSvgDepth = 128;
constexpr std::int64_t kMaxSvgElements = 100000;  // drawn, with every <use> expanded
// Pixels of a band of a large drawing drawn in bands (drawInBands).
constexpr int kSvgBandPixels = 1 << 20;

struct SvgUse {
  std::int64_t element;
  QString target;
};

// The elements an element draws: its own subtree, and for every <use> in
// it, what the target draws. Cycles never end and count past the limit.
std::int64_t drawnElements(std::int64_t element, const std::vector<std::int64_t>& subtree,
                           const std::vector<SvgUse>& uses, const QHash<QString, std::int64_t>& ids,
                           std::vector<std::int64_t>& memo, std::size_t depth) {
  constexpr std::int64_t kVisiting = -2, kTooMany = kMaxSvgElements + 1;
  if (memo[element] >= 0) return memo[element];
  if (memo[element] == kVisiting || depth > kMaxSvgDepth) return kTooMany;
  memo[element] = kVisiting;
  std::int64_t total = subtree[element];
  const std::int64_t end = element + subtree[element];
  auto use = std::lower_bound(uses.begin(), uses.end(), element,
                              [](const SvgUse& u, std::int64_t at) { return u.element < at; });
  for (; use != uses.end() && use->element < end && total <= kMaxSvgElements; ++use) {
    const auto target = ids.constFind(use->target);
    if (target != ids.constEnd()) total += drawnElements(*target, subtree, uses, ids, memo, depth + 1);
  }
  memo[element] = std::min(total, kTooMany);
  return memo[element];
}

bool withinSvgBounds(const QByteArray& bytes) {
  QXmlStreamReader reader(bytes);
  std::vector<std::int64_t> subtree;  // elements in each element's subtree, itself included
  std::vector<std::int64_t> open;     // the elements being read, outermost first
  QHash<QString, std::int64_t> ids;
  std::vector<SvgUse> uses;
  while (!reader.atEnd()) {
    const QXmlStreamReader::TokenType token = reader.readNext();
    if (token == QXmlStreamReader::StartElement) {
      if (open.size() >= kMaxSvgDepth || static_cast<std::int64_t>(subtree.size()) >= kMaxSvgElements) {
        return false;
      }
      const auto index = static_cast<std::int64_t>(subtree.size());
      subtree.push_back(1);
      open.push_back(index);
      const QXmlStreamAttributes attributes = reader.attributes();
      const QStringView id = attributes.value(QStringLiteral("id"));
      if (!id.isEmpty()) ids.insert(id.toString(), index);
      if (reader.name() == u"use") {
        const QString xlink = QStringLiteral("http://www.w3.org/1999/xlink");
        QStringView href = attributes.value(xlink, QStringLiteral("href"));
        if (href.isEmpty()) href = attributes.value(QStringLiteral("href"));
        if (href.startsWith(u'#')) uses.push_back({index, href.mid(1).toString()});
      }
    } else if (token == QXmlStreamReader::EndElement && !open.empty()) {
      subtree[open.back()] = static_cast<std::int64_t>(subtree.size()) - open.back();
      open.pop_back();
    }
  }
  // A document that is not well formed is the parser's to refuse.
  if (reader.hasError() || subtree.empty()) return true;
  std::vector<std::int64_t> memo(subtree.size(), -1);  // -1: not counted yet
  return drawnElements(0, subtree, uses, ids, memo, 0) <= kMaxSvgElements;
}

// The declarations of a style attribute, in order.
QList<QPair<QString, QString>> parseStyle(const QString& style) {
  QList<QPair<QString, QString>> declarations;
  for (const QString& part : style.split(u';', Qt::SkipEmptyParts)) {
    const qsizetype colon = part.indexOf(u':');
    if (colon < 0) continue;
    declarations.append({part.left(colon).trimmed(), part.mid(colon + 1).trimmed()});
  }
  return declarations;
}

QString joinStyle(const QList<QPair<QString, QString>>& declarations) {
  QStringList parts;
  for (const auto& [name, value] : declarations) parts.append(name + u':' + value);
  return parts.join(u';');
}

// The value the element gives the property: its style wins over its
// attribute. Null when neither sets it.
QString specifiedValue(const QDomElement& element, const QString& name) {
  for (const auto& [property, value] : parseStyle(element.attribute(QStringLiteral("style"))))
    if (property == name) return value;
  return element.hasAttribute(name) ? element.attribute(name) : QString();
}

bool specifies(const QDomElement& element, const QString& name) {
  for (const auto& [property, value] : parseStyle(element.attribute(QStringLiteral("style"))))
    if (property == name) return true;
  return element.hasAttribute(name);
}

void setValue(QDomElement& element, const QString& name, const QString& value) {
  auto declarations = parseStyle(element.attribute(QStringLiteral("style")));
  for (auto& declaration : declarations) {
    if (declaration.first == name) {
      declaration.second = value;
      element.setAttribute(QStringLiteral("style"), joinStyle(declarations));
      return;
    }
  }
  element.setAttribute(name, value);
}

bool parseColor(QString text, ColorF* color) {
  text = text.trimmed();
  static const QRegularExpression rgb(QStringLiteral(R"(^rgb\(\s*([\d.]+)(%?)\s*,\s*([\d.]+)(%?)\s*,\s*([\d.]+)(%?)\s*\)$)"),
                                      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = rgb.match(text);
  if (match.hasMatch()) {
    float parts[3];
    for (int i = 0; i < 3; ++i) {
      const double value = match.captured(1 + 2 * i).toDouble();
      parts[i] = static_cast<float>(std::clamp(match.captured(2 + 2 * i).isEmpty() ? value / 255.0 : value / 100.0, 0.0, 1.0));
    }
    *color = {parts[0], parts[1], parts[2], 1};
    return true;
  }
  const QColor parsed(text);
  if (!parsed.isValid()) return false;
  *color = {static_cast<float>(parsed.redF()), static_cast<float>(parsed.greenF()), static_cast<float>(parsed.blueF()),
            static_cast<float>(parsed.alphaF())};
  return true;
}

QString colorText(const ColorF& color) {
  const auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return QColor(byte(color.r), byte(color.g), byte(color.b)).name(QColor::HexRgb);
}

std::shared_ptr<SvgElement> wrap(const QDomElement& element) {
  if (element.isNull()) return nullptr;
  auto made = std::make_shared<SvgElement>();
  made->impl = std::make_shared<SvgElement::Impl>();
  made->impl->element = element;
  return made;
}

// A length in pixels; 0 when it is not a plain number (or in px).
double pixels(const QString& text) {
  static const QRegularExpression number(QStringLiteral(R"(^\s*([-+]?[\d.]+(?:[eE][-+]?\d+)?)\s*(px)?\s*$)"));
  const QRegularExpressionMatch match = number.match(text);
  return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
}

// Where the document is drawn: its own size when it gives one, else its
// view box fitted whole into the viewport, centred.
QRectF figureBounds(const QDomElement& root, bool sized, SizeF viewport, const QSvgRenderer& renderer) {
  if (sized) {
    const double width = pixels(root.attribute(QStringLiteral("width")));
    const double height = pixels(root.attribute(QStringLiteral("height")));
    return QRectF(0, 0, width > 0 ? width : viewport.width, height > 0 ? height : viewport.height);
  }
  const QRectF box = renderer.viewBoxF();
  if (box.width() <= 0 || box.height() <= 0) return QRectF(0, 0, viewport.width, viewport.height);
  const double scale = std::min(viewport.width / box.width(), viewport.height / box.height());
  const QSizeF size(box.width() * scale, box.height() * scale);
  return QRectF(QPointF((viewport.width - size.width()) / 2, (viewport.height - size.height()) / 2), size);
}

// Whether the document has a rectangle with rounded corners: one that
// gives a corner radius, in an attribute or its style.
bool hasRoundedRectangle(const QDomElement& root) {
  for (QDomElement element = root; !element.isNull();) {
    const QString name = element.localName().isEmpty() ? element.tagName() : element.localName();
    if (name == u"rect" && (specifies(element, QStringLiteral("rx")) || specifies(element, QStringLiteral("ry"))))
      return true;
    // Depth first: the first child, else the next sibling of the nearest
    // element that has one.
    QDomElement next = element.firstChildElement();
    for (QDomElement up = element; next.isNull() && !up.isNull() && up != root; up = up.parentNode().toElement())
      next = up.nextSiblingElement();
    element = next;
  }
  return false;
}

// A gated painter passes on every draw unchanged but a rounded rectangle,
// whose dashes it would start elsewhere: only a document that has both a
// rounded rectangle and a dash pattern (which it may inherit, or take from
// a style sheet) is drawn in bands.
bool gatedDrawIsExact(const QDomElement& root, const QByteArray& bytes) {
  return !bytes.contains("dasharray") || !hasRoundedRectangle(root);
}

// Draws the whole document clipped to each band of rows in turn, asking
// stop between two: a pixel sees the same draws in the same order as when
// drawn at once.
SvgDrawing drawInBands(QPainter& painter, QSvgRenderer& renderer, const QRectF& bounds,
                       const std::function<bool()>& stop) {
  const int width = painter.device()->width();
  const int height = painter.device()->height();
  const int bandRows = std::clamp(kSvgBandPixels / std::max(width, 1), 1, std::max(height, 1));
  SvgDrawing drawing{true, 0, false};
  for (int first = 0; first < height; first += bandRows) {
    if (first != 0 && stop()) {
      drawing.stopped = true;
      break;
    }
    painter.save();
    if (bandRows < height) painter.setClipRect(QRect(0, first, width, std::min(bandRows, height - first)), Qt::IntersectClip);
    renderer.render(&painter, bounds);
    painter.restore();
    ++drawing.passes;
  }
  return drawing;
}

std::mutex observerMutex;
std::function<void(const SvgDrawing&)> observer;
std::atomic<bool> observing{false};

void observe(const SvgDrawing& drawing) {
  if (!observing.load(std::memory_order_relaxed)) return;
  std::lock_guard lock(observerMutex);
  if (observer) observer(drawing);
}

}  // namespace

bool SvgElement::isAttributeSpecified(const std::wstring& name) const {
  return specifies(impl->element, QString::fromStdWString(name));
}

HRESULT SvgElement::getPaint(const std::wstring& name, SvgPaint* paint) const {
  if (paint == nullptr) return E_POINTER;
  const QString value = specifiedValue(impl->element, QString::fromStdWString(name)).trimmed();
  *paint = SvgPaint{};
  if (value.isEmpty() || value == u"none" || value == u"inherit") return S_OK;
  if (value.startsWith(u"url(")) {
    paint->type = SvgPaintType::Uri;
    return S_OK;
  }
  if (value.compare(u"currentColor", Qt::CaseInsensitive) == 0) {
    paint->type = SvgPaintType::CurrentColor;
    return S_OK;
  }
  if (!parseColor(value, &paint->color)) return E_INVALIDARG;
  paint->type = SvgPaintType::Color;
  return S_OK;
}

HRESULT SvgElement::setColor(const std::wstring& name, const ColorF& color) {
  const QString property = QString::fromStdWString(name);
  setValue(impl->element, property, colorText(color));
  if (color.a < 1.0f) setValue(impl->element, property + QStringLiteral("-opacity"), QString::number(color.a));
  return S_OK;
}

HRESULT SvgElement::setFloat(const std::wstring& name, float value) {
  if (!std::isfinite(value)) return E_INVALIDARG;
  QDomElement& element = impl->element;
  const QString property = QString::fromStdWString(name);
  // A new size of the root keeps the content's coordinates: without a view
  // box of its own it takes the old size as one.
  if ((property == u"width" || property == u"height") && element.tagName() == u"svg" &&
      !element.hasAttribute(QStringLiteral("viewBox"))) {
    const double width = pixels(element.attribute(QStringLiteral("width")));
    const double height = pixels(element.attribute(QStringLiteral("height")));
    if (width > 0 && height > 0)
      element.setAttribute(QStringLiteral("viewBox"), QStringLiteral("0 0 %1 %2").arg(width).arg(height));
  }
  element.setAttribute(property, QString::number(static_cast<double>(value), 'g', 9));
  return S_OK;
}

HRESULT SvgElement::getFirstChild(std::shared_ptr<SvgElement>* child) const {
  if (child == nullptr) return E_POINTER;
  *child = wrap(impl->element.firstChildElement());
  return S_OK;
}

HRESULT SvgElement::getNextChild(const SvgElement& child, std::shared_ptr<SvgElement>* next) const {
  if (next == nullptr) return E_POINTER;
  if (child.impl->element.parentNode() != impl->element) return E_INVALIDARG;
  *next = wrap(child.impl->element.nextSiblingElement());
  return S_OK;
}

SvgDocument::SvgDocument() : impl(std::make_unique<Impl>()) {}
SvgDocument::~SvgDocument() = default;

std::shared_ptr<SvgElement> SvgDocument::getRoot() { return wrap(impl->document.documentElement()); }

HRESULT SvgDocument::setViewportSize(SizeF size) {
  if (!(size.width >= 0) || !(size.height >= 0)) return E_INVALIDARG;
  impl->viewport = size;
  return S_OK;
}

HRESULT RenderTarget::createSvgDocument(const std::string& bytes, SizeF viewport,
                                        std::shared_ptr<SvgDocument>* document) {
  if (document == nullptr) return E_POINTER;
  const QByteArray content = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  if (!withinSvgBounds(content)) return E_INVALIDARG;
  auto made = std::make_shared<SvgDocument>();
  if (!made->impl->document.setContent(content, true)) return E_INVALIDARG;
  if (made->impl->document.documentElement().tagName() != u"svg") return E_INVALIDARG;
  made->impl->viewport = viewport;
  *document = std::move(made);
  return S_OK;
}

bool RenderTarget::drawSvgDocument(SvgDocument& document, const std::function<bool()>& stop) {
  QPainter* painter = activePainter(*this);
  if (painter == nullptr) return false;
  QDomElement root = document.impl->document.documentElement();
  const SizeF viewport = document.impl->viewport;
  const bool sized = root.hasAttribute(QStringLiteral("width")) || root.hasAttribute(QStringLiteral("height"));
  if (!sized && !root.hasAttribute(QStringLiteral("viewBox"))) {
    // User units are viewport pixels.
    root.setAttribute(QStringLiteral("viewBox"), QStringLiteral("0 0 %1 %2").arg(viewport.width).arg(viewport.height));
  }
  const QByteArray bytes = document.impl->document.toByteArray();
  QSvgRenderer renderer(bytes);
  if (!renderer.isValid()) return false;
  const QRectF bounds = figureBounds(root, sized, viewport, renderer);
  observe({false, 0, false});
  SvgDrawing drawing{true, 1, false};
  if (!stop) {
    renderer.render(painter, bounds);
  } else if (gatedDrawIsExact(root, bytes)) {
    GatedPainter gated(*painter, stop);
    renderer.render(&gated.painter(), bounds);
    gated.end();
    drawing.stopped = gated.stopped();
  } else {
    drawing = drawInBands(*painter, renderer, bounds, stop);
  }
  observe(drawing);
  return drawing.stopped;
}

void setSvgDrawObserver(std::function<void(const SvgDrawing&)> made) {
  std::lock_guard lock(observerMutex);
  observer = std::move(made);
  observing.store(static_cast<bool>(observer), std::memory_order_relaxed);
}

}  // namespace Platform::D2d

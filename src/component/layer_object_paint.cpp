// The object area's drawing: one layer row at a time (background, control
// ranges, BPM grid, the area past the scene's end, the objects with names,
// section marks, audio and clipping bands and waveforms, hover, drag and
// focus feedback, the current frame), the rubber band and the overlays
// that save the pixels under them. Painting reads the edit data under the
// shared edit lock the timeline window holds while it paints.
#include <algorithm>
#include <climits>
#include <cmath>

#include "component/edit_component.h"
#include "component/layer_header.h"
#include "component/layer_object.h"
#include "control/widget_paint.h"
#include "effect/render_context.h"
#include "media/audio_buffer.h"
#include "resource/resource_service.h"
#include "window/window_service.h"

namespace Component {

namespace {

namespace D2d = Platform::D2d;
using Brushes = Window::WindowBrushSet;

D2d::Brush& brush(std::size_t index) { return Control::brush(index); }
D2d::LinearGradientBrush& gradient(std::size_t index) { return Window::WindowService::Get()->brushSet.gradient(index); }

float f(std::int32_t v) { return static_cast<float>(v); }

// The solid (selected) and gradient colours of an object type.
struct TypeColors {
  std::size_t gradient;
  std::size_t selected;
};

TypeColors colorsOf(std::int32_t type) {
  switch (type) {
    case 2: return {Brushes::ObjectAudio, Brushes::ObjectAudioSelect};
    case 4:
    case 6: return {Brushes::ObjectVideoFilter, Brushes::ObjectVideoFilterSelect};
    case 5: return {Brushes::ObjectAudioFilter, Brushes::ObjectAudioFilterSelect};
    case 7: return {Brushes::ObjectControl, Brushes::ObjectControlSelect};
    default: return {Brushes::ObjectVideo, Brushes::ObjectVideoSelect};
  }
}

bool isDisabled(const Edit::Object& object) {
  if (object.effects.empty()) return false;
  const std::int32_t type = object.getObjectType();
  if (type >= 4 && type <= 6) {
    return std::all_of(object.effects.begin(), object.effects.end(), [](const auto& e) { return e->disable; });
  }
  return object.effects.front()->disable;
}

bool hasAudioBand(const Edit::Object& object) {
  if (object.effects.size() < 2) return false;
  Effect::EffectBase& input = *object.effects.front();
  return input.kind == Effect::kInput && input.media == Effect::kVideoAudio &&
         object.effects[1]->media == Effect::kVideoAudio && input.getTrackCount(0) != 0;
}

}  // namespace

// Overlays.

void EditLayerObjectControl::eraseOverlay() {
  if (!overlaySaved) return;
  overlaySaved = false;
  if (!isDrawable()) return;
  // The overlay puts its pixels back relative to the origin it was saved at.
  DrawScope scope = visibleScope();
  origin = {fullRect.x, fullRect.y};
  overlay.popImage();
}

void EditLayerObjectControl::drawGuideLine(std::int32_t frame) {
  eraseOverlay();
  const TimelineView v = view();
  const std::int32_t a = v.left(frame), b = v.left(frame + 1);
  const std::int32_t x = a + (b - a) / 2;
  if (!isDrawable() || x < 0 || x >= fullRect.width) return;
  DrawScope scope = visibleScope();
  origin = {fullRect.x, fullRect.y};
  overlay.pushImage(*this, x, 1, fullRect.height);
  overlaySaved = true;
  fillRectangle(f(x), 1, f(x + 1), f(fullRect.height), brush(Brushes::GuideLine));
}

void EditLayerObjectControl::drawPlayerCursor() {
  eraseOverlay();
  const TimelineView v = view();
  const std::int32_t p = scene().playingFrame.load();
  const std::int32_t a = v.left(p), b = v.left(p + 1);
  if (!isDrawable() || b < 0 || a >= fullRect.width) return;
  DrawScope scope = visibleScope();
  origin = {fullRect.x, fullRect.y};
  overlay.pushImage(*this, a, std::max(1, b - a), fullRect.height);
  overlaySaved = true;
  fillRectangle(f(a), 0, f(b - a < 2 ? a + 1 : b), f(fullRect.height), brush(Brushes::PlayerCursor));
}

// Rows.

void EditLayerObjectControl::procPaint() {
  if (!isDrawable()) return;
  EditComponent::PaintRead read(owner);
  DrawScope scope = visibleScope();
  const TimelineView v = view();
  for (std::int32_t layer = v.firstLayer; layer < v.firstLayer + owner.visibleLayerCount; ++layer) paintRow(layer);
  origin = {fullRect.x, fullRect.y};
  paintBand();
}

void EditLayerObjectControl::paintBand() {
  if (bandWidth == 0 || bandHeight == 0) return;
  Resource::ResourceService* resources = Resource::ResourceService::Get();
  drawRectangle(f(bandLeft), f(bandTop), f(bandRight), f(bandBottom), brush(Brushes::BorderSelect), 2,
                resources != nullptr ? resources->strokeStyles.get(1) : nullptr);
}

void EditLayerObjectControl::paintRow(std::int32_t layer) {
  owner.paintLayerRow(*this, layer, [&] {
    paintRowBody(scene(), layer);
    // The row is drawn anew under a saved overlay.
    overlaySaved = false;
  });
}

void EditLayerObjectControl::paintRowBody(Edit::Scene& s, std::int32_t layer) {
  const TimelineView v = view();
  const std::int32_t width = fullRect.width, height = v.layerHeight;
  const Edit::LayerObjectList& list = s.getLayerObjectList(layer);
  const bool hidden = list.layer->hide;
  const std::size_t background = owner.layerHeader->hoverLayer == layer ? Brushes::LayerHover
                                 : hidden                                ? Brushes::LayerDisable
                                                                         : Brushes::Layer;
  fillRectangle(0, 0, f(width), f(height), brush(background));
  const std::int32_t lastVisible = v.frameAt(width) + 1;
  if (owner.displayLayerRange != 0) {
    s.enumControlRange(layer, v.firstFrame, lastVisible, [&](std::int32_t start, std::int32_t end, bool exact) {
      const std::int32_t x1 = v.left(start), x2 = v.left(std::min(end + 1, lastVisible));
      fillRectangle(f(x1), 0, f(x2), f(height), brush(Brushes::LayerRange));
      D2d::Brush& frame = brush(Brushes::LayerRangeFrame);
      fillRectangle(f(x1), 0, f(x1 + 2), f(height), frame);
      fillRectangle(f(x2 - 2), 0, f(x2), f(height), frame);
      if (exact) fillRectangle(f(x1 + 2), f(height - 2), f(x2 - 2), f(height), frame);
    });
  }
  if (owner.tempoGrid != 0) paintTempoGrid(s);
  const std::int32_t c = v.left(s.lastFrame + 1);
  if (c < width) {
    fillRectangle(f(std::max(c, 0)), 0, f(width), f(height), brush(Brushes::LayerDisable));
    if (c >= 0) fillRectangle(f(c), 1, f(c + 1), f(height), brush(Brushes::GuideLine));
  }
  fillRectangle(-1, 0, f(width + 1), 1, brush(Brushes::Border));
  paintObjects(s, list, layer);
  paintFeedback(layer);
  const std::int32_t a = v.left(s.currentFrame), b = v.left(s.currentFrame + 1);
  if (b >= 0 && a < width) {
    if (b - a < 2) {
      fillRectangle(f(a), 1, f(a + 1), f(height), brush(Brushes::FrameCursor));
    } else {
      fillRectangle(f(a), 1, f(b), f(height), brush(Brushes::FrameCursorWide));
    }
  }
}

void EditLayerObjectControl::paintTempoGrid(Edit::Scene& s) {
  const TimelineView v = view();
  const TempoGrid grid = TempoGrid::compute(s, v.zoom);
  if (!grid.exists()) return;
  const std::int32_t lastVisible = v.frameAt(fullRect.width) + 1;
  Resource::ResourceService* resources = Resource::ResourceService::Get();
  const D2d::StrokeStyle* dashed = resources != nullptr ? resources->strokeStyles.get(1) : nullptr;
  for (std::int64_t i = grid.lineBefore(v.firstFrame); i <= grid.lineBefore(lastVisible); ++i) {
    const float x = f(v.left(grid.lineFrame(i))) + 0.5f;
    target->drawLine({x + f(origin.x), 1 + f(origin.y)}, {x + f(origin.x), f(v.layerHeight + origin.y)},
                     brush(grid.isBar(i) ? Brushes::Border : Brushes::GuideLine), 1, dashed);
  }
}

void EditLayerObjectControl::paintObjects(Edit::Scene& s, const Edit::LayerObjectList& list, std::int32_t layer) {
  const TimelineView v = view();
  const std::int32_t lastVisible = v.frameAt(fullRect.width) + 1;
  const bool hidden = list.layer->hide;
  std::int32_t widenedRight = INT_MIN;
  for (auto it = list.lowerBoundByEnd(v.firstFrame); it != list.objects.end() && (*it)->start <= lastVisible; ++it) {
    Edit::Object& object = **it;
    std::int32_t x1 = v.left(object.start), x2 = v.left(object.end + 1);
    if (x1 < widenedRight) {
      x1 = widenedRight;
      if (x1 >= x2) continue;
    }
    widenedRight = INT_MIN;
    if (x2 - x1 < 1) {
      x2 = x1 + 1;
      widenedRight = x2;
    }
    paintObject(s, object, x1, x2, hidden);
  }
  (void)layer;
}

void EditLayerObjectControl::paintObject(Edit::Scene& s, Edit::Object& object, std::int32_t x1, std::int32_t x2,
                                         bool hidden) {
  const TimelineView v = view();
  const std::int32_t height = v.layerHeight;
  const TypeColors colors = colorsOf(object.getObjectType());
  if (object.selected) {
    fillRectangle(f(x1), 6, f(x2), f(height), brush(colors.selected));
  } else {
    D2d::LinearGradientBrush& body = gradient(colors.gradient);
    body.setStartPoint({f(origin.x + x1), 0});
    body.setEndPoint({f(origin.x + x2), 0});
    fillRectangle(f(x1), 6, f(x2), f(height), body);
    const auto band = [&](std::size_t index, std::int32_t top) {
      D2d::LinearGradientBrush& fade = gradient(index);
      fade.setStartPoint({0, f(origin.y + top)});
      fade.setEndPoint({0, f(origin.y) + (f(top) + f(height)) / 2});
      fillRectangle(f(x1), f(top), f(x2), f(height), fade);
    };
    if (hasAudioBand(object)) band(Brushes::ObjectAudioFade, (height + 5) / 2 + 1);
    if (object.clipping) band(Brushes::ClippingObject, (3 * height + 15) / 4 + 1);
  }
  if (x2 - x1 <= 5 || object.effects.empty()) return;
  const bool nameHidden = paintWaveform(s, object, x1, x2, hidden);
  std::int32_t x = x1 + 4;
  if (owner.displayObjectNameFromHead != 0) x = std::max(x, 1);
  if (x2 - x > 0 && !nameHidden) {
    Resource::ResourceService* resources = Resource::ResourceService::Get();
    if (resources != nullptr) {
      const Control::MeasuredText text = Control::measureText(
          resources->textFormats[Resource::TextFormatList::LayerObject], object.effects.front()->getDisplayName());
      DrawScope clip(*this, x, owner.objectTextOffset, x2, height, false);
      Control::drawText(*this, text, 0, 0,
                        brush(hidden || isDisabled(object) ? Brushes::TextDisable : Brushes::Text));
    }
  }
  for (std::int32_t k = 1; k <= static_cast<std::int32_t>(object.boundaries.size()); ++k) {
    const std::int32_t bx = static_cast<std::int32_t>(
        ((static_cast<std::int64_t>(object.getPointFrame(k)) - v.firstFrame) * 2 + 1) * v.zoom / 20000);
    const D2d::Point2F mark[3] = {{f(std::max(x1, bx - 4)), 2}, {f(std::min(bx + 5, x2)), 2}, {f(bx) + 0.5f, 6}};
    fillPath(mark, brush(Brushes::ObjectSection));
  }
}

bool EditLayerObjectControl::paintWaveform(Edit::Scene& s, Edit::Object& object, std::int32_t x1, std::int32_t x2,
                                           bool hidden) {
  if (owner.displayWaveform == 0 || hidden) return false;
  Effect::EffectBase& input = *object.effects.front();
  if (input.kind != Effect::kInput || input.disable) return false;
  const bool audio = input.media == Effect::kAudio ||
                     (input.media == Effect::kVideoAudio && input.getTrackCount(0) != 0 && object.effects.size() > 1 &&
                      object.effects[1]->hasAudio());
  if (!audio) return false;
  const std::shared_ptr<Media::WaveformBuffer> waveform = input.getWaveform();
  if (!waveform || waveform->getFrames() == 0) return false;
  const bool nameHidden = owner.hideObjectNameWaveform != 0 || hover.object.get() == &object;
  D2d::Brush& color = brush(nameHidden ? Brushes::ObjectWaveform : Brushes::ObjectWaveformPeak);
  const TimelineView v = view();
  // While the only selected object's start edge is dragged, the sound stays
  // where it was.
  double shift = 0;
  if (drag == Drag::StartEdge && s.selection.objects.size() == 1 && s.selection.objects.front().get() == &object &&
      !savedFrames.empty()) {
    shift = object.start - savedFrames.front();
  }
  Render::RenderObject context;
  context.scene = editService->getCurrentScene();
  context.layer = object.layer;
  context.object = std::shared_ptr<Effect::ObjectTiming>(std::shared_ptr<Edit::Object>(), &object);
  const auto position = [&](std::int32_t x) {
    const double frame = v.firstFrame + static_cast<double>(x) * 10000.0 / v.zoom + shift;
    const auto whole = static_cast<std::int32_t>(std::floor(frame));
    context.frame = whole;
    context.framePosition = frame;
    Render::SectionTime::set(context.section, object, whole, frame);
    return input.getWaveformPosition(context);
  };
  const std::uint32_t entries = waveform->pairs;
  const auto pair = [&](std::int64_t n, std::int32_t& high, std::int32_t& low) {
    if (n < 0 || n >= static_cast<std::int64_t>(entries)) {
      high = low = 128;
      return false;
    }
    const std::uint8_t* bytes = waveform->bytes.data() + n * 2;
    high = bytes[1];
    low = bytes[0];
    return true;
  };
  const float unit = static_cast<float>(v.layerHeight - 6) / 256.0f;
  double p = position(x1);
  for (std::int32_t x = x1; x < x2; ++x) {
    const double q = position(x + 1);
    std::int32_t high = 0, low = 255;
    if (std::fabs(q - p) < 1) {
      const auto a = static_cast<std::int64_t>(std::floor(p));
      std::int32_t h0, l0, h1, l1;
      pair(a, h0, l0);
      pair(a + 1, h1, l1);
      const double t = p - std::floor(p);
      high = static_cast<std::int32_t>(h0 + (h1 - h0) * t);
      low = static_cast<std::int32_t>(l0 + (l1 - l0) * t);
    } else {
      const auto a = static_cast<std::int64_t>(std::floor(p)), b = static_cast<std::int64_t>(std::floor(q));
      bool any = false;
      for (std::int64_t k = 0; k < 4; ++k) {
        std::int32_t h, l;
        if (!pair(a + std::llround(static_cast<double>(k) * (b - a) / 4), h, l)) continue;
        high = any ? std::max(high, h) : h;
        low = any ? std::min(low, l) : l;
        any = true;
      }
      if (!any) high = low = 128;
    }
    fillRectangle(f(x) + 0.5f, f(v.layerHeight) - high * unit, f(x) + 1.5f, f(v.layerHeight) - low * unit, color);
    p = q;
  }
  return nameHidden;
}

void EditLayerObjectControl::paintFeedback(std::int32_t layer) {
  const TimelineView v = view();
  const std::int32_t height = v.layerHeight, width = fullRect.width;
  const auto span = [&](const Edit::Object& o, std::int32_t& h1, std::int32_t& h2) {
    h1 = v.left(o.start);
    h2 = v.left(o.end + 1);
    if (h2 - h1 < 1) h2 = h1 + 1;
    return h2 > 0 && h1 < width;
  };
  std::int32_t h1 = 0, h2 = 0;
  if (hover.object && hover.object->layer == layer && span(*hover.object, h1, h2)) {
    const Edit::Object& o = *hover.object;
    D2d::Brush& select = brush(Brushes::BorderSelect);
    if (o.selected) {
      if (drag == Drag::StartEdge) fillRectangle(f(h1 - 1), 6, f(h1 + 1), f(height), select);
      if (drag == Drag::EndEdge) fillRectangle(f(std::max(h1, h2 - 1) - 1), 6, f(std::max(h1, h2 - 1) + 1), f(height), select);
    } else {
      drawRectangle(f(h1), 6, f(h2), f(height), brush(Brushes::ObjectHover), 2);
    }
    const auto count = static_cast<std::int32_t>(o.boundaries.size());
    if (hover.part == Part::Boundary && hover.boundary >= 1 && hover.boundary <= count) {
      const std::int32_t bx = static_cast<std::int32_t>(
          ((static_cast<std::int64_t>(o.getPointFrame(hover.boundary)) - v.firstFrame) * 2 + 1) * v.zoom / 20000);
      if (h2 - h1 > 3) {
        const D2d::Point2F mark[3] = {{f(std::max(h1, bx - 4)), 2}, {f(std::min(bx + 5, h2)), 2}, {f(bx) + 0.5f, 6}};
        fillPath(mark, select);
      }
      if (drag == Drag::Boundary && o.selected) fillRectangle(f(bx - 1), 6, f(bx + 1), f(height), select);
    }
  }
  if (focus && focus->layer == layer && !focus->selected && span(*focus, h1, h2)) {
    Resource::ResourceService* resources = Resource::ResourceService::Get();
    const float ox = f(origin.x), oy = f(origin.y);
    target->drawRectangle({ox + f(h1) + 0.5f, oy + 6.5f, ox + f(h2) - 0.5f, oy + f(height) - 0.5f},
                          brush(Brushes::BorderSelect), 2, resources != nullptr ? resources->strokeStyles.get(0) : nullptr);
  }
}

}  // namespace Component

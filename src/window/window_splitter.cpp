// Splitters: pressing in the gap between two clients that share an edge
// and dragging moves that edge for every client along the line; dragging
// the edge between two clients of one area past the far end of one of them
// moves it to the other side of its neighbour.
#include <algorithm>
#include <cmath>
#include <utility>

#include "system/setting_values.h"
#include "window/window_service.h"

namespace Window {
namespace {

constexpr float kEdgeTolerance = 1e-4f;
constexpr std::int32_t kMinimumPixels = 24;

bool near(float a, float b) { return std::fabs(a - b) < kEdgeTolerance; }

// Pixels outside the client (negative inside); hidden clients are far away.
std::int32_t distance(const WindowClient& client, std::int32_t px, std::int32_t py) {
  if (!client.isVisible()) return WindowClient::kHidden;
  const Window::Rect& r = client.bounds;
  return std::max({r.x - px, px - (r.x + r.width), r.y - py, py - (r.y + r.height)});
}

}  // namespace

const WindowMouseService::MouseCursor* WindowService::sizeCursor() const {
  return WindowMouseService::cursor(splitterHorizontal ? WindowMouseService::CursorSizeNS
                                                       : WindowMouseService::CursorSizeWE);
}

void WindowService::procMouseMove(std::int32_t px, std::int32_t py) {
  if (hitSplitter(px, py) && mouseService != nullptr) mouseService->setCursor(sizeCursor());
}

void WindowService::procLButtonDown(std::int32_t px, std::int32_t py) {
  if (!hitSplitter(px, py) || !collectSplitter()) return;
  if (mouseService != nullptr) mouseService->beginDrag(px, py, sizeCursor());
  drawSeparators();
}

void WindowService::procMouseDrag(std::int32_t dx, std::int32_t dy) {
  if (!splitterSet.empty()) dragSplitter(dx, dy);
}

void WindowService::procCaptureLost() {
  if (splitterSet.empty()) return;
  splitterSet.clear();
  drawSeparators();
}

bool WindowService::hitSplitter(std::int32_t px, std::int32_t py) {
  splitterSet.clear();
  std::vector<std::pair<std::int32_t, WindowClient*>> byDistance;
  for (WindowClient* client : clients) byDistance.emplace_back(distance(*client, px, py), client);
  std::stable_sort(byDistance.begin(), byDistance.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::int32_t s = Setting::windowSeparatorSize;
  if (byDistance.size() < 2 || byDistance[0].first > s || byDistance[1].first > s) return false;
  return findSharedEdge(*byDistance[0].second, *byDistance[1].second);
}

bool WindowService::findSharedEdge(WindowClient& a, WindowClient& b) {
  const auto line = [this](bool horizontal, float position, WindowClient& before, WindowClient& after) {
    splitterHorizontal = horizontal;
    splitterPosition = position;
    splitterSet = {&before, &after};
    return true;
  };
  if (near(a.edge(EdgeRight), b.edge(EdgeLeft))) return line(false, a.edge(EdgeRight), a, b);
  if (near(a.edge(EdgeBottom), b.edge(EdgeTop))) return line(true, a.edge(EdgeBottom), a, b);
  if (near(b.edge(EdgeRight), a.edge(EdgeLeft))) return line(false, b.edge(EdgeRight), b, a);
  if (near(b.edge(EdgeBottom), a.edge(EdgeTop))) return line(true, b.edge(EdgeBottom), b, a);
  splitterSet.clear();
  return false;
}

bool WindowService::collectSplitter() {
  if (splitterHorizontal)
    return walkSplitterLine(EdgeLeft, EdgeRight, EdgeBottom, EdgeTop) &&
           walkSplitterLine(EdgeRight, EdgeLeft, EdgeBottom, EdgeTop);
  return walkSplitterLine(EdgeTop, EdgeBottom, EdgeRight, EdgeLeft) &&
         walkSplitterLine(EdgeBottom, EdgeTop, EdgeRight, EdgeLeft);
}

bool WindowService::walkSplitterLine(std::int32_t e, std::int32_t m, std::int32_t mb, std::int32_t ma) {
  if (splitterSet.size() < 2) return false;
  const bool backward = e == EdgeLeft || e == EdgeTop;
  WindowClient* p = splitterSet[0];
  WindowClient* q = splitterSet[1];
  // Clients of no extent along the line (hidden ones can be) would be
  // found again and again without the walk advancing: they are skipped,
  // and a walk that still comes back to a collected client fails.
  const auto collected = [this](const WindowClient* client) {
    return std::find(splitterSet.begin(), splitterSet.end(), client) != splitterSet.end();
  };
  for (;;) {
    p->movingEdge = mb;
    p->fixedEdge = ma;
    q->movingEdge = ma;
    q->fixedEdge = mb;
    if (p->edge(e) == q->edge(e)) {
      WindowClient* pNext = findAdjacentClient(mb, splitterPosition, m, p->edge(e), p, true);
      WindowClient* qNext = findAdjacentClient(ma, splitterPosition, m, q->edge(e), q, true);
      if (pNext == nullptr || qNext == nullptr) return true;
      if (pNext->placement.area != p->placement.area && qNext->placement.area != q->placement.area) return true;
    }
    const bool extendP = backward ? p->edge(e) > q->edge(e) : p->edge(e) <= q->edge(e);
    WindowClient*& side = extendP ? p : q;
    WindowClient* next = findAdjacentClient(extendP ? mb : ma, splitterPosition, m, side->edge(e), side, true);
    if (next == nullptr || collected(next)) return false;
    splitterSet.push_back(next);
    side = next;
  }
}

WindowClient* WindowService::findAdjacentClient(std::int32_t edge1, float value1, std::int32_t edge2, float value2,
                                                const WindowClient* excluded, bool skipEmpty) const {
  for (WindowClient* client : clients) {
    if (client == excluded) continue;
    if (skipEmpty && near(client->edge(edge2), client->edge((edge2 + 2) % 4))) continue;
    if (near(client->edge(edge1), value1) && near(client->edge(edge2), value2)) return client;
  }
  return nullptr;
}

void WindowService::dragSplitter(std::int32_t dx, std::int32_t dy) {
  const float size = static_cast<float>(splitterHorizontal ? layoutHeight : layoutWidth);
  if (!(size > 0) || splitterSet.size() < 2) return;
  const float c = static_cast<float>(splitterHorizontal ? dy : dx) / size;
  float d = splitterPosition + c;
  const float minimum = static_cast<float>(kMinimumPixels) / size;
  const bool backward = c < 0;
  WindowClient& first = *splitterSet[0];
  WindowClient& second = *splitterSet[1];
  if (splitterSet.size() == 2 && first.placement.area == second.placement.area) {
    const float f = backward ? first.edge(first.fixedEdge) : second.edge(second.fixedEdge);
    const bool inZone = backward ? d < f + minimum : d > f - minimum;
    const bool past = backward ? d < f : d > f;
    if (inZone) {
      if (mouseService != nullptr)
        mouseService->setCursor(WindowMouseService::cursor(splitterHorizontal ? WindowMouseService::CursorScrollNS
                                                                              : WindowMouseService::CursorScrollWE));
      if (past) swapAcrossSplitter(backward);
      return;
    }
    if (mouseService != nullptr) mouseService->setCursor(sizeCursor());
  }
  for (WindowClient* client : splitterSet) {
    const float fixed = client->edge(client->fixedEdge);
    if (backward && fixed < splitterPosition) d = std::max(d, fixed + minimum);
    if (!backward && fixed > splitterPosition) d = std::min(d, fixed - minimum);
  }
  float g = d - splitterPosition;
  g = backward ? std::min(g, 0.0f) : std::max(g, 0.0f);
  if (g == 0) return;
  for (WindowClient* client : splitterSet) client->edge(client->movingEdge) = splitterPosition + g;
  redrawLayout();
}

void WindowService::swapAcrossSplitter(bool backward) {
  const std::vector<WindowClient*> members = sortedClientsInArea(splitterSet[0]->placement.area);
  const auto found = std::find(members.begin(), members.end(), splitterSet[1]);
  const std::int32_t i = found == members.end() ? -1 : static_cast<std::int32_t>(found - members.begin());
  if (!backward && i >= static_cast<std::int32_t>(members.size()) - 1) return;
  for (WindowClient* client : {splitterSet[0], splitterSet[1]}) client->edge(client->movingEdge) = splitterPosition;
  if (!backward) splitterSet[0] = members[static_cast<std::size_t>(i + 1)];
  WindowClient& first = *splitterSet[0];
  WindowClient& second = *splitterSet[1];
  std::swap(first.placement.edges, second.placement.edges);
  // The new splitter's point, from the exchanged placements in pixels.
  const Window::Rect a = first.placementRect();
  const Window::Rect b = second.placementRect();
  std::int32_t px = 0, py = 0;
  if (splitterHorizontal) {
    px = backward ? b.x + b.width / 2 : a.x + a.width / 2;
    py = backward ? b.y : a.y + a.height;
  } else {
    px = backward ? b.x : a.x + a.width;
    py = backward ? b.y + b.height / 2 : a.y + a.height / 2;
  }
  const bool kept = hitSplitter(px, py) && collectSplitter() && splitterSet.size() == 2 &&
                    splitterSet[0]->placement.area == splitterSet[1]->placement.area;
  if (!kept) splitterSet.clear();
  if (mouseService != nullptr) {
    if (splitterSet.empty()) mouseService->cancelPress();
    else mouseService->moveDragOrigin(px, py);
  }
  redrawLayout();
}

}  // namespace Window

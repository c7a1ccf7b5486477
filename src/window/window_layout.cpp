// The docked layout: five areas laid out in turn from the remaining part of
// the docking area, each keeping the ratio between its own extent and that
// of everything laid out after it; inside an area the clients share its
// length in proportion to their own. Both shares give way to the clients'
// least sizes: an area's cut leaves the areas after it what they need, and
// a client below its least size takes it from its neighbours.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "system/setting_values.h"
#include "window/window_footer.h"
#include "window/window_service.h"

namespace Window {
namespace {

constexpr float kMinimumExtent = 0.001f;

// Areas 0 and 1 stack their clients vertically, the others side by side.
bool stacksVertically(std::int32_t area) { return area < 2; }

// The low and high edge along the stacking axis of an area.
std::int32_t lowEdge(std::int32_t area) { return stacksVertically(area) ? EdgeTop : EdgeLeft; }
std::int32_t highEdge(std::int32_t area) { return stacksVertically(area) ? EdgeBottom : EdgeRight; }

float& lowOf(FractionRect& r, bool vertical) { return vertical ? r.top : r.left; }
float& highOf(FractionRect& r, bool vertical) { return vertical ? r.bottom : r.right; }

// Placements equal but for the rounding of a layout done again.
bool samePlacement(const std::array<float, 4>& a, const std::array<float, 4>& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::abs(a[i] - b[i]) > 1e-4f) return false;
  return true;
}

float extentOf(const std::array<float, 4>& edges, bool vertical) {
  return vertical ? edges[EdgeBottom] - edges[EdgeTop] : edges[EdgeRight] - edges[EdgeLeft];
}

// A client back at its place before a show, each extent changed by the
// ratio the user changed it by while the shown client was there.
void returnWithChanges(WindowClient& client, const std::array<float, 4>& before, const std::array<float, 4>& after) {
  const std::array<float, 4> now = client.placement.edges;
  client.placement.edges = before;
  for (const bool vertical : {false, true}) {
    const float lent = extentOf(after, vertical);
    if (!(lent >= kMinimumExtent)) continue;
    float& low = client.edge(vertical ? EdgeTop : EdgeLeft);
    float& high = client.edge(vertical ? EdgeBottom : EdgeRight);
    const float centre = (low + high) / 2;
    const float half = extentOf(before, vertical) * extentOf(now, vertical) / lent / 2;
    low = centre - half;
    high = centre + half;
  }
}

// The layout weighs extents only against each other, so a set of clients
// that outgrew the docking area (or no longer fills it) is scaled to span
// it exactly along each axis.
void fitIntoDockingArea(const std::vector<WindowClient*>& members) {
  if (members.empty()) return;
  for (const bool vertical : {false, true}) {
    const std::int32_t lo = vertical ? EdgeTop : EdgeLeft, hi = vertical ? EdgeBottom : EdgeRight;
    float from = members.front()->edge(lo), to = members.front()->edge(hi);
    for (const WindowClient* member : members) {
      from = std::min(from, member->edge(lo));
      to = std::max(to, member->edge(hi));
    }
    if (!(to - from > 0)) continue;
    for (WindowClient* member : members)
      for (const std::int32_t e : {lo, hi}) member->edge(e) = (member->edge(e) - from) / (to - from);
  }
}

void exchangeFractions(WindowClient& a, WindowClient& b) { std::swap(a.placement.edges, b.placement.edges); }

// Compresses the coordinates of an axis toward an end by a scale.
void compress(WindowClient& client, bool vertical, float end, float scale) {
  for (const std::int32_t e : {vertical ? EdgeTop : EdgeLeft, vertical ? EdgeBottom : EdgeRight})
    client.edge(e) = end + (client.edge(e) - end) * scale;
}

// Least sizes as fractions of the docking area, a client's separator
// included.
struct Extent {
  float width = 0, height = 0;
};

Extent minimumExtent(const WindowClient& client, std::int32_t layoutWidth, std::int32_t layoutHeight) {
  const WindowClient::MinimumSize& size = client.minimumSize;
  // int(W right) - S - int(W left) > W (right - left) - 1 - S: this much
  // of W leaves the client its pixels however the edges truncate, with half
  // a pixel to spare for the rounding of the fractions.
  const auto fraction = [](std::int32_t pixels, std::int32_t length) {
    return pixels > 0 && length > 0 ? (static_cast<float>(pixels + Setting::windowSeparatorSize) + 0.5f) / length
                                    : 0.0f;
  };
  return {fraction(size.width, layoutWidth), fraction(size.height, layoutHeight)};
}

// The cut of an area that wants `cut` of `length`, needs `own` and must
// leave `later` to the areas after it: where both fit the cut stays within
// them, else the shortfall is shared in proportion to the two needs.
float fitCut(float cut, float length, float own, float later) {
  if (own + later <= length) return std::clamp(cut, own, std::max(own, length - later));
  return own + later > 0 ? length * own / (own + later) : cut;
}

// Each member's share of the length, in proportion to its size but none
// below its least one; when the least sizes alone fill the length, in
// proportion to them. Empty when no least size bites.
std::vector<float> sharesAboveMinimum(const std::vector<float>& sizes, const std::vector<float>& minimums,
                                      float length) {
  const std::size_t n = sizes.size();
  std::vector<bool> pinned(n, false);
  float free = length, weight = 0, needed = 0;
  for (std::size_t i = 0; i < n; ++i) {
    weight += sizes[i];
    needed += minimums[i];
  }
  bool anyPinned = false;
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 0; i < n; ++i) {
      if (pinned[i] || !(weight > 0) || free * sizes[i] / weight >= minimums[i]) continue;
      pinned[i] = changed = anyPinned = true;
      free -= minimums[i];
      weight -= sizes[i];
    }
  }
  if (!anyPinned) return {};
  std::vector<float> shares(n);
  const bool overfull = needed >= length || !(weight > 0);
  for (std::size_t i = 0; i < n; ++i) {
    shares[i] = overfull ? length * minimums[i] / needed : pinned[i] ? minimums[i] : free * sizes[i] / weight;
  }
  return shares;
}

// The least extent of an area's visible clients: stacked along its axis,
// the widest (or tallest) across it.
Extent areaMinimum(const WindowService& service, std::int32_t area) {
  Extent total;
  for (const WindowClient* client : service.clientsInArea(area)) {
    const Extent own = minimumExtent(*client, service.layoutWidth, service.layoutHeight);
    if (stacksVertically(area)) {
      total = {std::max(total.width, own.width), total.height + own.height};
    } else {
      total = {total.width + own.width, std::max(total.height, own.height)};
    }
  }
  return total;
}

// What the areas from `area` on need together as they cut up the rest: a
// column stands beside what follows it, a strip above or below it.
Extent minimumFrom(const WindowService& service, std::int32_t area) {
  Extent rest;
  for (std::int32_t a = 4; a >= area; --a) {
    if (service.clientsInArea(a).empty()) continue;
    const Extent own = areaMinimum(service, a);
    if (a < 2) {
      rest = {own.width + rest.width, std::max(own.height, rest.height)};
    } else {
      rest = {std::max(own.width, rest.width), own.height + rest.height};
    }
  }
  return rest;
}

}  // namespace

void WindowService::setLayoutArea(std::int32_t clientWidth, std::int32_t clientHeight) {
  layoutWidth = clientWidth + Setting::windowSeparatorSize - 2;
  layoutHeight = clientHeight + Setting::windowSeparatorSize - Setting::footerHeight;
}

std::vector<WindowClient*> WindowService::clientsInArea(std::int32_t area) const {
  std::vector<WindowClient*> members;
  for (WindowClient* client : clients)
    if (client->isVisible() && client->placement.area == area) members.push_back(client);
  return members;
}

std::vector<WindowClient*> WindowService::sortedClientsInArea(std::int32_t area) const {
  std::vector<WindowClient*> members = clientsInArea(area);
  const std::int32_t lead = lowEdge(area);
  std::stable_sort(members.begin(), members.end(),
                   [lead](const WindowClient* a, const WindowClient* b) { return a->edge(lead) < b->edge(lead); });
  return members;
}

FractionRect WindowService::boundingBox(const std::function<bool(const WindowClient&)>& predicate) const {
  bool any = false;
  FractionRect box;
  for (const WindowClient* client : clients) {
    if (!client->isVisible() || !predicate(*client)) continue;
    const FractionRect r{client->edge(EdgeLeft), client->edge(EdgeTop), client->edge(EdgeRight),
                         client->edge(EdgeBottom)};
    if (!any) {
      box = r;
      any = true;
      continue;
    }
    box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
           std::max(box.bottom, r.bottom)};
  }
  if (!any || !(box.right - box.left > 0) || !(box.bottom - box.top > 0)) return {};
  return box;
}

void WindowService::layoutClients() {
  for (WindowClient* client : clients) {
    float& left = client->edge(EdgeLeft);
    float& top = client->edge(EdgeTop);
    left = std::clamp(left, 0.0f, 0.999f);
    top = std::clamp(top, 0.0f, 0.999f);
    client->edge(EdgeRight) = std::clamp(client->edge(EdgeRight), left, 1.0f);
    client->edge(EdgeBottom) = std::clamp(client->edge(EdgeBottom), top, 1.0f);
  }
  FractionRect remaining{0, 0, 1, 1};
  for (std::int32_t area = 0; area <= 4; ++area) layoutArea(area, remaining);
}

void WindowService::layoutArea(std::int32_t area, FractionRect& r) {
  std::vector<WindowClient*> members = clientsInArea(area);
  if (members.empty()) return;
  FractionRect a = boundingBox([area](const WindowClient& c) { return c.placement.area == area; });
  if (!(a.right - a.left > 0) || !(a.bottom - a.top > 0)) a = {0, 0, kMinimumExtent, kMinimumExtent};
  const FractionRect b = boundingBox([area](const WindowClient& c) { return c.placement.area > area; });
  // Areas 0 and 1 cut a column off R's left or right, 2 and 3 a strip off
  // its top or bottom; the centre takes all of R.
  FractionRect own = r;
  if (area < 4) {
    const bool vertical = area >= 2;
    const bool fromEnd = area == 1 || area == 3;
    const float mine = vertical ? std::max(a.bottom - a.top, 0.0f) : std::max(a.right - a.left, 0.0f);
    const float later = vertical ? std::max(b.bottom - b.top, 0.0f) : std::max(b.right - b.left, 0.0f);
    float& low = lowOf(r, vertical);
    float& high = highOf(r, vertical);
    float split = fromEnd ? low : high;
    if (later > 0) {
      const Extent own = areaMinimum(*this, area), after = minimumFrom(*this, area + 1);
      const float cut = fitCut((high - low) * mine / (later + mine), high - low, vertical ? own.height : own.width,
                               vertical ? after.height : after.width);
      split = fromEnd ? high - cut : low + cut;
    }
    (fromEnd ? lowOf(own, vertical) : highOf(own, vertical)) = split;
    (fromEnd ? high : low) = split;
  }
  distributeArea(std::move(members), own);
}

void WindowService::distributeArea(std::vector<WindowClient*> members, const FractionRect& rect) {
  if (members.empty()) return;
  const bool vertical = stacksVertically(members.front()->placement.area);
  const std::int32_t lo = vertical ? EdgeTop : EdgeLeft, hi = vertical ? EdgeBottom : EdgeRight;
  std::stable_sort(members.begin(), members.end(), [lo, hi](const WindowClient* a, const WindowClient* b) {
    return a->edge(lo) + a->edge(hi) < b->edge(lo) + b->edge(hi);
  });
  std::vector<float> sizes, minimums;
  float sum = 0;
  for (const WindowClient* client : members) {
    sizes.push_back(std::max(client->edge(hi) - client->edge(lo), kMinimumExtent));
    sum += sizes.back();
    const Extent least = minimumExtent(*client, layoutWidth, layoutHeight);
    minimums.push_back(vertical ? least.height : least.width);
  }
  FractionRect span = rect;
  const float start = lowOf(span, vertical), length = highOf(span, vertical) - start;
  const std::vector<float> shares = sharesAboveMinimum(sizes, minimums, length);
  float total = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    WindowClient& client = *members[i];
    // The other axis spans the whole area.
    client.edge(vertical ? EdgeLeft : EdgeTop) = vertical ? rect.left : rect.top;
    client.edge(vertical ? EdgeRight : EdgeBottom) = vertical ? rect.right : rect.bottom;
    if (shares.empty()) {
      client.edge(lo) = start + length * total / sum;
      total += sizes[i];
      client.edge(hi) = start + length * total / sum;
      continue;
    }
    // Positions from the running total; the last client ends at the area's end.
    client.edge(lo) = start + total;
    total += shares[i];
    client.edge(hi) = i + 1 == members.size() ? start + length : start + total;
  }
}

void WindowService::updatePlacements(bool force) {
  for (WindowClient* client : clients)
    if (client->isVisible()) client->updatePlacement(force);
}

void WindowService::makeRoomForClient(WindowClient& client) {
  const std::int32_t area = client.placement.area;
  const std::vector<WindowClient*> members = clientsInArea(area);
  if (!members.empty()) {
    const bool vertical = stacksVertically(area);
    FractionRect box = boundingBox([area](const WindowClient& c) { return c.placement.area == area; });
    // X's cross-axis edges become the area's.
    client.edge(vertical ? EdgeLeft : EdgeTop) = vertical ? box.left : box.top;
    client.edge(vertical ? EdgeRight : EdgeBottom) = vertical ? box.right : box.bottom;
    const std::int32_t lo = lowEdge(area), hi = highEdge(area);
    const float boxLow = lowOf(box, vertical), boxHigh = highOf(box, vertical);
    const float length = std::max(boxHigh - boxLow, kMinimumExtent);
    const float own = std::max(client.edge(hi) - client.edge(lo), kMinimumExtent);
    const float scale = (length - own) / length;
    if (scale > 0) {
      const float centre = client.edge(lo) + client.edge(hi);
      for (WindowClient* member : members) {
        const float end = centre <= member->edge(lo) + member->edge(hi) ? boxHigh : boxLow;
        compress(*member, vertical, end, scale);
      }
    }
    return;
  }
  // A new strip opens: every visible client moves aside.
  const float width = std::max(client.edge(EdgeRight) - client.edge(EdgeLeft), kMinimumExtent);
  const float height = std::max(client.edge(EdgeBottom) - client.edge(EdgeTop), kMinimumExtent);
  for (WindowClient* other : clients) {
    if (!other->isVisible()) continue;
    switch (area) {
      case 0: compress(*other, false, 1, 1 - width); break;
      case 1: compress(*other, false, 0, 1 - width); break;
      case 2: compress(*other, true, 1, 1 - height); break;
      case 3: compress(*other, true, 0, 1 - height); break;
      default: break;
    }
  }
}

void WindowService::showClient(WindowClient& client) {
  if (client.isVisible()) return;
  LentRoom room{&client, {}};
  for (WindowClient* other : clients)
    if (other->isVisible()) room.lenders.push_back({other, other->placement.area, other->placement.edges, {}});
  makeRoomForClient(client);
  client.setVisible(true);
  updateLayout();
  for (Lender& lender : room.lenders) lender.after = lender.client->placement.edges;
  std::erase_if(lentRooms_, [&client](const LentRoom& r) { return r.shown == &client; });
  lentRooms_.push_back(std::move(room));
}

void WindowService::hideClient(WindowClient& client) {
  if (!client.isVisible()) return;
  giveBackRoom(client);
  client.setVisible(false);
  updateLayout();
}

void WindowService::toggleClient(WindowClient& client) {
  if (client.isVisible()) {
    hideClient(client);
  } else {
    showClient(client);
  }
}

void WindowService::giveBackRoom(WindowClient& client) {
  const auto found = std::find_if(lentRooms_.begin(), lentRooms_.end(),
                                  [&client](const LentRoom& r) { return r.shown == &client; });
  if (found == lentRooms_.end()) return;
  const LentRoom room = std::move(*found);
  lentRooms_.erase(found);
  std::vector<WindowClient*> staying;
  for (WindowClient* other : clients)
    if (other != &client && other->isVisible()) staying.push_back(other);
  // Untouched since the show: exactly the old layout comes back.
  bool untouched = staying.size() == room.lenders.size();
  for (const Lender& lender : room.lenders) {
    untouched = untouched && lender.client->isVisible() && lender.client->placement.area == lender.area &&
                samePlacement(lender.client->placement.edges, lender.after);
  }
  if (untouched) {
    for (const Lender& lender : room.lenders) lender.client->placement.edges = lender.before;
    return;
  }
  // Something was moved, shown or hidden meanwhile: every lender that
  // stayed in its area gets its old place back with the user's changes,
  // so the freed space goes back in proportion to what each gave up.
  for (const Lender& lender : room.lenders)
    if (lender.client->isVisible() && lender.client->placement.area == lender.area)
      returnWithChanges(*lender.client, lender.before, lender.after);
  fitIntoDockingArea(staying);
}

void WindowService::moveClientToArea(WindowClient& client, std::int32_t area) {
  client.placement.area = area;
  updateLayout();
}

void WindowService::moveClientUp(WindowClient& client) {
  const std::vector<WindowClient*> members = sortedClientsInArea(client.placement.area);
  const auto at = std::find(members.begin(), members.end(), &client);
  if (at == members.end() || at == members.begin()) return;
  exchangeFractions(client, **(at - 1));
  layoutClients();
  updateLayout();
}

void WindowService::moveClientDown(WindowClient& client) {
  const std::vector<WindowClient*> members = sortedClientsInArea(client.placement.area);
  const auto at = std::find(members.begin(), members.end(), &client);
  if (at == members.end() || at + 1 == members.end()) return;
  exchangeFractions(client, **(at + 1));
  layoutClients();
  updateLayout();
}

void WindowService::moveClientFirst(WindowClient& client) { moveClientToEnd(client, false); }

void WindowService::moveClientLast(WindowClient& client) { moveClientToEnd(client, true); }

void WindowService::moveClientToEnd(WindowClient& client, bool last) {
  const std::int32_t area = client.placement.area;
  const std::vector<WindowClient*> members = clientsInArea(area);
  if (members.size() < 2) return;
  const FractionRect box = boundingBox([area](const WindowClient& c) { return c.placement.area == area; });
  const float width = client.edge(EdgeRight) - client.edge(EdgeLeft);
  const float height = client.edge(EdgeBottom) - client.edge(EdgeTop);
  // The others on the side the client leaves move over by its size.
  const float step = last ? -1.0f : 1.0f;
  for (WindowClient* other : members) {
    if (other == &client) continue;
    if (last ? other->edge(EdgeRight) > client.edge(EdgeRight) : other->edge(EdgeLeft) < client.edge(EdgeLeft)) {
      other->edge(EdgeLeft) += step * width;
      other->edge(EdgeRight) += step * width;
    }
    if (last ? other->edge(EdgeBottom) > client.edge(EdgeBottom) : other->edge(EdgeTop) < client.edge(EdgeTop)) {
      other->edge(EdgeTop) += step * height;
      other->edge(EdgeBottom) += step * height;
    }
  }
  client.placement.edges = last ? std::array<float, 4>{box.right - width, box.bottom - height, box.right, box.bottom}
                                : std::array<float, 4>{box.left, box.top, box.left + width, box.top + height};
  layoutClients();
  updateLayout();
}

void WindowService::addPlacementMenu(WindowClient& client, MenuBuilder& menu) {
  MenuBuilder& placementMenu = menu.insertSubMenu(L"ウィンドウ配置");
  static const wchar_t* const kAreaNames[5] = {L"左側エリア", L"右側エリア", L"上側エリア", L"下側エリア",
                                               L"中央エリア"};
  for (std::int32_t area = 0; area < 5; ++area) {
    placementMenu.insertItem(kAreaNames[area], [this, &client, area] { moveClientToArea(client, area); },
                             {true, client.placement.area == area, true});
  }
  placementMenu.insertSeparator();
  const std::vector<WindowClient*> members = sortedClientsInArea(client.placement.area);
  const auto at = std::find(members.begin(), members.end(), &client);
  if (at == members.end()) return;
  const std::size_t n = members.size(), i = static_cast<std::size_t>(at - members.begin());
  const bool canRise = n > 1 && i != 0, canSink = n > 1 && i != n - 1;
  MenuBuilder& moveMenu = placementMenu.insertSubMenu(L"ウィンドウの移動");
  moveMenu.insertItem(L"先頭に移動", [this, &client] { moveClientFirst(client); }, {canRise});
  moveMenu.insertItem(L"上に移動", [this, &client] { moveClientUp(client); }, {canRise});
  moveMenu.insertItem(L"下に移動", [this, &client] { moveClientDown(client); }, {canSink});
  moveMenu.insertItem(L"最後に移動", [this, &client] { moveClientLast(client); }, {canSink});
  placementMenu.insertSeparator();
  placementMenu.insertItem(L"ウィンドウを閉じる", [this, &client] { toggleClient(client); }, {});
}

void WindowService::drawSeparators() {
  DrawScope scope(*this, 0, 0, rect.width, rect.height, true);
  const std::int32_t s = Setting::windowSeparatorSize;
  for (const WindowClient* client : clients) {
    if (!client->isVisible()) continue;
    const Window::Rect& r = client->bounds;
    if (r.x + r.width + s < layoutWidth)
      fillRectangle(static_cast<float>(r.x + r.width), static_cast<float>(r.y), static_cast<float>(r.x + r.width + s),
                    static_cast<float>(r.y + r.height), brushSet[WindowBrushSet::WindowSeparator]);
    if (r.y + r.height + s < layoutHeight)
      fillRectangle(static_cast<float>(r.x), static_cast<float>(r.y + r.height), static_cast<float>(r.x + r.width + s),
                    static_cast<float>(r.y + r.height + s), brushSet[WindowBrushSet::WindowSeparator]);
  }
  const bool dragging = isDragging();
  for (WindowClient* client : clients) {
    if (!client->isVisible()) continue;
    const Window::Rect& r = client->bounds;
    const bool grabbed =
        dragging && std::find(splitterSet.begin(), splitterSet.end(), client) != splitterSet.end();
    drawRectangle(static_cast<float>(r.x - 1), static_cast<float>(r.y - 1), static_cast<float>(r.x + r.width + 1),
                  static_cast<float>(r.y + r.height + 1),
                  brushSet[grabbed ? WindowBrushSet::BorderFocus : WindowBrushSet::WindowBorder], 1);
  }
}

void WindowService::drawBackground() {
  for (const WindowClient* client : clients)
    if (client->isVisible()) return;
  DrawScope scope(*this, 0, 0, rect.width, rect.height, true);
  const std::int32_t s = Setting::windowSeparatorSize;
  fillRectangle(1, 0, static_cast<float>(layoutWidth - s + 1), static_cast<float>(layoutHeight - s),
                brushSet[WindowBrushSet::Background]);
  drawRectangle(0, -1, static_cast<float>(layoutWidth - s + 2), static_cast<float>(layoutHeight - s + 1),
                brushSet[WindowBrushSet::WindowBorder], 1);
}

void WindowService::drawFooter() {
  if (footer) footer->draw();
}

}  // namespace Window

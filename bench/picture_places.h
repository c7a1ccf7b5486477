#pragma once
// A scene whose frame shows every one of its pictures apart: opaque
// pictures of side x side pixels, each of its own colour, on layers 0 ...
// count - 1, each drawn at its full size, centred vertically, with its left
// edge at i / count of the frame's width. The pictures above a picture start
// further right, so it alone shows in its strip of the frame, up to the next
// one's edge. A picture left out of a frame (or drawn wrong) leaves its
// strip showing the picture below, or nothing; the check reads every pixel
// of every strip and names each picture it does not find there.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace PicturePlaces {

struct Colour {
  int r, g, b;  // 0 ... 255
};

// Picture i's digits in base 4 on the three channels: any two colours
// differ by 64 levels in a channel at least.
constexpr int kMaxPictures = 64;
inline Colour colour(int i) { return {0x30 + 0x40 * (i % 4), 0x30 + 0x40 * (i / 4 % 4), 0x30 + 0x40 * (i / 16 % 4)}; }

// [x0, x1) x [y0, y1) of the frame.
struct Rect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

struct Layout {
  int width = 1920, height = 1080;
  int side = 16000;
  int count = 3;

  // Where picture i's left edge lies in the frame.
  int left(int i) const { return i * width / count; }
  // The picture's centre less the frame's, as the object's X places it.
  double x(int i) const { return left(i) + side / 2.0 - width / 2.0; }
  // Where picture i alone shows, 2 pixels in from its edges (an edge may
  // fall between pixels when the side is odd).
  Rect shown(int i) const {
    const int right = std::min(i + 1 < count ? left(i + 1) : width, left(i) + side);
    const int top = std::max(0, (height - side) / 2);
    const int bottom = std::min(height, (height + side) / 2);
    return {left(i) + 2, top + 2, right - 2, bottom - 2};
  }
  // Whether every picture has pixels of its own to show.
  bool valid() const {
    if (count < 1 || count > kMaxPictures) return false;
    for (int i = 0; i < count; ++i)
      if (shown(i).empty()) return false;
    return true;
  }
};

// A pixel of the frame: premultiplied, 0 to 1.
struct Pixel {
  double r = 0, g = 0, b = 0, a = 0;
};
using Frame = std::function<Pixel(int x, int y)>;

// A picture not found in its place, and the first pixel there that is not
// its colour.
struct Fault {
  int picture = 0;
  int x = 0, y = 0;
  Pixel found;
};

// Within the rounding of 8-bit colours through the working format.
inline bool shows(const Pixel& p, const Colour& c) {
  constexpr double kTolerance = 4.0 / 255;
  return std::fabs(p.r - c.r / 255.0) <= kTolerance && std::fabs(p.g - c.g / 255.0) <= kTolerance &&
         std::fabs(p.b - c.b / 255.0) <= kTolerance && std::fabs(p.a - 1) <= kTolerance;
}

// The pictures the frame does not show in their places, in order.
inline std::vector<Fault> missing(const Layout& layout, const Frame& frame) {
  std::vector<Fault> faults;
  for (int i = 0; i < layout.count; ++i) {
    const Rect r = layout.shown(i);
    const Colour c = colour(i);
    bool found = true;
    for (int y = r.y0; y < r.y1 && found; ++y)
      for (int x = r.x0; x < r.x1 && found; ++x) {
        const Pixel p = frame(x, y);
        if (shows(p, c)) continue;
        faults.push_back({i, x, y, p});
        found = false;
      }
  }
  return faults;
}

}  // namespace PicturePlaces

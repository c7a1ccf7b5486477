#include "support/random_figure.h"

#include <cstdio>
#include <random>

namespace TestSupport {

std::string randomPathsSvg(int paths, int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> x(0, width), y(0, height), opacity(0.2, 1.0), stroke(0.5, 8.0);
  std::uniform_int_distribution<int> level(0, 255);
  std::string text = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 " + std::to_string(width) + " " +
                     std::to_string(height) + "'>";
  for (int i = 0; i < paths; ++i) {
    char path[400];
    const double x0 = x(random), y0 = y(random), x1 = x(random), y1 = y(random), x2 = x(random), y2 = y(random);
    const double x3 = x(random), y3 = y(random), x4 = x(random), y4 = y(random), x5 = x(random), y5 = y(random);
    const int r = level(random), g = level(random), b = level(random), sr = level(random), sg = level(random),
              sb = level(random);
    const double fillOpacity = opacity(random), strokeWidth = stroke(random);
    std::snprintf(path, sizeof path,
                  "<path d='M%.1f %.1f C%.1f %.1f %.1f %.1f %.1f %.1f Q%.1f %.1f %.1f %.1f Z' fill='rgb(%d,%d,%d)' "
                  "fill-opacity='%.2f' stroke='rgb(%d,%d,%d)' stroke-width='%.1f'/>",
                  x0, y0, x1, y1, x2, y2, x3, y3, x4, y4, x5, y5, r, g, b, fillOpacity, sr, sg, sb, strokeWidth);
    text += path;
  }
  return text + "</svg>";
}

}  // namespace TestSupport

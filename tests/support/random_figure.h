#pragma once
// An SVG document of random paths over a width × height view box, the same
// for the same seed: each a closed curve with corners anywhere in the box,
// a translucent fill and a stroke, so that most paths cross most of the
// picture. Tests and benchmarks draw it as a heavy figure.
#include <string>

namespace TestSupport {

std::string randomPathsSvg(int paths, int width, int height, unsigned seed = 7);

}  // namespace TestSupport

// The box passes of the shared blur as compute shaders: one thread walks a
// whole column (axis (0, 1)) or row (axis (1, 0)) of the output with a
// running sum, so a pass costs two loads per pixel whatever the radius.
// A group holds kLines neighbouring lines: on a CPU device the lanes of a
// group run side by side, where groups of one thread would leave all but
// one lane idle.
// The window is the pixel shaders' (blur.hlsli): from p + first, 2 range + 1
// texels, an expanding pass's output centred on the source. The line's length is the output image's as it was made, so a
// pass never writes outside it.
#include "runtime_bound.hlsli"

#define kLines 64

cbuffer Constant : register(b0) {
  int width;
  int height;
  int range;
  float divide;
};
Texture2D<float4> src : register(t0);
RWTexture2D<float4> dst : register(u0);

float4 lineTexel(int2 p, int2 size, bool clampEdge) {
  if (clampEdge) p = clamp(p, int2(0, 0), size - 1);
  else if (any(p < 0) || any(p >= size)) return float4(0, 0, 0, 0);
  return src.Load(int3(p, 0));
}

int expandFirst(int2 axis) {
  int2 size;
  src.GetDimensions(size.x, size.y);
  return -range - (dot(int2(width, height) - size, axis) >> 1);
}

void boxLine(uint3 thread, int2 axis, int first, bool clampEdge) {
  int2 size;
  src.GetDimensions(size.x, size.y);
  int2 start = int2(thread.xy) * (1 - axis);
  if (any(start >= int2(width, height))) return;
  const int length = runtimeBound(axis.y != 0 ? height : width, size);
  const int r = runtimeBound(range, size);
  float4 sum = float4(0, 0, 0, 0);
  for (int i = first; i < first + 2 * r; ++i) sum += lineTexel(start + axis * i, size, clampEdge);
  for (int p = 0; p < length; ++p) {
    sum += lineTexel(start + axis * (p + first + 2 * r), size, clampEdge);
    dst[start + axis * p] = sum * divide;
    sum -= lineTexel(start + axis * (p + first), size, clampEdge);
  }
}

// The box passes of the shared blur, drawn over the output image: output
// pixel p is the mean of the 2 range + 1 source texels from p + first on
// along the pass's axis. Texels outside the source are transparent black,
// or with clampEdge the nearest edge texel of that axis. An expanding pass
// keeps its output centred on the source: first is -2 range, and where the
// output was cut at the largest side it keeps the middle.
#include "runtime_bound.hlsli"

cbuffer Constant : register(b0) {
  int width;  // of the output image, as it was made
  int height;
  int range;
  float divive;  // 1 / (2 range + 1)
};
Texture2D<float4> source : register(t0);

float4 boxTexel(int2 p, int2 size, bool clampEdge) {
  if (clampEdge) return source.Load(int3(clamp(p, int2(0, 0), size - 1), 0));
  if (any(p < 0) || any(p >= size)) return float4(0, 0, 0, 0);
  return source.Load(int3(p, 0));
}

// The first texel of an expanding pass along the axis: -range less half of
// what the output adds to the source, rounded down.
int expandFirst(int2 axis) {
  int2 size;
  source.GetDimensions(size.x, size.y);
  return -range - (dot(int2(width, height) - size, axis) >> 1);
}

float4 boxPixel(float4 position, int2 axis, int first, bool clampEdge) {
  int2 size;
  source.GetDimensions(size.x, size.y);
  int2 p = int2(position.xy) + axis * first;
  float4 sum = float4(0, 0, 0, 0);
  const int r = runtimeBound(range, size);
  for (int i = 0; i <= 2 * r; ++i) sum += boxTexel(p + axis * i, size, clampEdge);
  return sum * divive;
}

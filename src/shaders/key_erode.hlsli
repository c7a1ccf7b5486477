// The eroded key alpha of the keying filters: the key alphas of the
// (2a + 1)² square around the pixel (texels outside the image count 0)
// shrink a key edge by a pixels and remove specks of fewer pixels.
#ifndef KEY_ERODE_HLSLI
#define KEY_ERODE_HLSLI
#include "runtime_bound.hlsli"

float erodeKey(Texture2D<float4> map, int2 p, float k, int a, float divie) {
  uint width, height;
  map.GetDimensions(width, height);
  int2 size = int2(width, height);
  float sum = 0;
  const int r = runtimeBound(a, size);
  for (int y = -r; y <= r; ++y) {
    for (int x = -r; x <= r; ++x) {
      int2 q = p + int2(x, y);
      if (all(q >= 0) && all(q < size)) sum += map.Load(int3(q, 0)).a;
    }
  }
  return max(0, (sum * k * divie - 1) * a + 1);
}
#endif

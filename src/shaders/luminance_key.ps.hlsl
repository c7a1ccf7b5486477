// The luminance key: the pixel times a factor of its luma's distance from
// the reference in units of the range, by mode (dark, bright, both, both
// hard, the reference band, the band hard). A range of 0 makes the soft
// modes thresholds instead of dividing by zero.
#include "bt601.hlsli"
#include "runtime_bound.hlsli"

cbuffer Constant : register(b0) {
  int type;
  float offset;
  float range;
};
Texture2D<float4> texture0 : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  float4 c = texture0.Load(int3(position.xy, 0));
  if (c.a < 0.001) return c;
  float d = dot(c.rgb / c.a, kLuma) - offset;
  float t = range > 0 ? d / range : sign(d) * 1e30;
  int2 size;
  texture0.GetDimensions(size.x, size.y);
  const int mode = runtimeBound(type, size);
  float f = 0;
  if (mode == 0) f = t + 1;
  else if (mode == 1) f = 1 - t;
  else if (mode == 2) f = 1 - abs(t);
  else if (mode == 3) f = 1 - abs(t) >= 0 ? 1 : 0;
  else if (mode == 4) f = abs(t);
  else if (mode == 5) f = abs(t) >= 1 ? 1 : 0;
  return c * saturate(f);
}

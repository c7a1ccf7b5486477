// Fades the image towards the edges of its rectangle, the corners along
// quarter circles.
#include "border_blur.hlsli"

float fadeOf(float distance, int radius) {
  float t = radius > 0 ? saturate(distance / radius) : 1;
  return 1 - t * t * (3 - 2 * t);
}

float4 main(float4 position : SV_Position) : SV_Target {
  int2 size;
  source.GetDimensions(size.x, size.y);
  float2 d = min(position.xy, float2(size) - position.xy);
  float2 s = float2(fadeOf(d.x, range.x), fadeOf(d.y, range.y));
  return source.Load(int3(position.xy, 0)) * max(0, 1 - length(s));
}

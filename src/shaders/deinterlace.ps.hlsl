// One field rebuilt from the other: type 0 replaces the odd rows by the
// mean of their neighbours, 1 the even rows, 2 blends every row with both
// neighbours (1 : 2 : 1). Neighbour rows are clamped to the image.
#include "runtime_bound.hlsli"

cbuffer Constant : register(b0) { int type; };
Texture2D<float4> source : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  int2 size;
  source.GetDimensions(size.x, size.y);
  int2 p = int2(position.xy);
  float4 c = source.Load(int3(p, 0));
  float4 up = source.Load(int3(p.x, max(p.y - 1, 0), 0));
  float4 down = source.Load(int3(p.x, min(p.y + 1, size.y - 1), 0));
  const int t = runtimeBound(type, size);
  if (t == 2) return (2 * c + up + down) * 0.25;
  if ((t == 0 && (p.y & 1) == 1) || (t == 1 && (p.y & 1) == 0)) return (up + down) * 0.5;
  return c;
}

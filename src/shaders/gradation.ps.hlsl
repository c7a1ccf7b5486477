// A two-colour gradient of one of four shapes about a centre, times the
// source's alpha.
#include "runtime_bound.hlsli"

cbuffer Constant : register(b0) {
  float4 col0;
  float4 col1;
  float2 offset;
  float2 direction;
  float range;
  int type;
};
Texture2D<float4> texture0 : register(t0);

float smoothStep01(float t) {
  t = saturate(t);
  return t * t * (3 - 2 * t);
}

float4 main(float4 position : SV_Position) : SV_Target {
  float a = texture0.Load(int3(position.xy, 0)).a;
  float2 p = position.xy + offset;
  float2 perp = float2(-direction.y, direction.x);
  int2 size;
  texture0.GetDimensions(size.x, size.y);
  const int shape = runtimeBound(type, size);
  float f = 0;
  if (shape == 0) f = 1 - smoothStep01((dot(p, direction) + range * 0.5) / range);
  else if (shape == 1) f = smoothStep01(length(p) / range);
  else if (shape == 2) f = 1 - smoothStep01((range - (abs(dot(p, direction)) + abs(dot(p, perp)))) / range);
  else if (shape == 3) f = 1 - smoothStep01((range - abs(dot(p, direction))) / range);
  return (col0 + f * (col1 - col0)) * a;
}

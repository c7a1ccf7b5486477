// The displacement map: the map, turned and scaled about its centre, moves,
// scales or turns the pixels under it. A map pixel displaces by
// alpha × (colour - 0.5) of its red and green.
#include "footprint.hlsli"

cbuffer Constant : register(b0) {
  float2 offset;
  float2 len;
  float2 inverseMaskSize;
  float angleS;
  float angleC;
  int type;
};
Texture2D<float4> texture0 : register(t0);
Texture2D<float4> mask : register(t1);
SamplerState sampler0 : register(s0);

// The map's values at the four corners of the pixel at p (relative to
// the map centre): top left, top right, bottom left, bottom right.
void mapCorners(float2 p, out float2 d[4]) {
  float2 q = p + 0.5;
  float2 uv = (float2(angleC * q.x + angleS * q.y, -angleS * q.x + angleC * q.y) - 0.5) * inverseMaskSize + 0.5;
  float2 corner[4] = {float2(0, 0), float2(1, 0), float2(0, 1), float2(1, 1)};
  for (int i = 0; i < 4; ++i) {
    float4 m = mask.SampleLevel(sampler0, uv + corner[i] * inverseMaskSize, 0);
    d[i] = m.rg - m.a * 0.5;
  }
}

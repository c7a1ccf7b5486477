// Textured objects: anti-aliased sampling over the footprint of the frame
// pixel and the blend mode against the frame copy.
#include "blend_modes.hlsli"
#include "object_constant.hlsli"
#include "runtime_bound.hlsli"

Texture2D<float4> image : register(t0);
Texture2D<float4> frameBuffer : register(t1);
SamplerState sampler0 : register(s0);

float4 sampleFootprint(float2 uv) {
  float2 size;
  image.GetDimensions(size.x, size.y);
  float2 dx = ddx(uv);
  float2 dy = ddy(uv);
  float2 footprint = size * (abs(dx) + abs(dy));
  if (all(footprint < 1.05)) return image.Sample(sampler0, uv);
  int2 n = int2(clamp(trunc(footprint * 0.5 + 1.5), 1, 16));
  float2 stepX = dx / n.x;
  float2 stepY = dy / n.y;
  float2 first = uv - (dx + dy) * 0.5 + (stepX + stepY) * 0.5;
  float4 sum = float4(0, 0, 0, 0);
  for (int j = 0; j < n.y; ++j) {
    for (int i = 0; i < n.x; ++i) sum += image.SampleGrad(sampler0, first + stepX * i + stepY * j, stepX, stepY);
  }
  return sum / (n.x * n.y);
}

// The object's pixel before any depth test; keep false for a pixel that the
// blend mode leaves out.
float4 objectPixel(float4 position, float2 uv, float vertexAlpha, out bool keep) {
  float4 s = sampleFootprint(uv);
  int2 size;
  frameBuffer.GetDimensions(size.x, size.y);
  const int mode = runtimeBound(blend, size);
  float4 d = mode != 0 ? frameBuffer.Load(int3(position.xy, 0)) : float4(0, 0, 0, 0);
  return blendPixel(mode, s, d, vertexAlpha, keep);
}

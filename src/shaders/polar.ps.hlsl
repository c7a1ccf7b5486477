// The polar transform: the image wrapped round a disc of radius rsize,
// its top row outside and its bottom row at the hole of the centre width;
// the swirl turns rows by their distance. Sampled along the row over the
// arc a pixel covers.
#include "footprint.hlsli"

cbuffer Constant : register(b0) {
  float rsize;
  float offset;
  float pix;
  float pia;
  float pio;
  float kx;
  float ky;
};
Texture2D<float4> texture0 : register(t0);
SamplerState sampler0 : register(s0);

float4 main(float4 position : SV_Position) : SV_Target {
  float2 size;
  texture0.GetDimensions(size.x, size.y);
  float2 r = position.xy - rsize;
  float d = length(r);
  float x = (pix + pia * (rsize - d) - atan2(r.y, r.x)) * kx;
  x -= floor(x / size.x) * size.x;
  float2 c = float2(x, d * ky - offset);
  float width = kx / max(d, 1) * 1.41421356 + pio;
  if (width <= 1.05) return texture0.SampleLevel(sampler0, c / size, 0);
  return footprintGrid(texture0, sampler0, c, float2(width, 1), int2(footprintSteps(float2(width, 1)).x, 2));
}

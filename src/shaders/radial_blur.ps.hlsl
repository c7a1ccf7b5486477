// The radial blur: sampleNum samples from the pixel towards the centre.
#include "runtime_bound.hlsli"

cbuffer Constant : register(b0) {
  int sampleNum;
  float sampleStep;
  float2 center;  // source pixels
  float2 offset;  // output position to source position
};
Texture2D<float4> source : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  int2 size;
  source.GetDimensions(size.x, size.y);
  float2 p = position.xy + offset;
  float2 d = center - p;
  float4 sum = float4(0, 0, 0, 0);
  const int n = runtimeBound(sampleNum, size);
  for (int i = 0; i < n; ++i) {
    int2 t = int2(floor(p + i * sampleStep * d));
    if (all(t >= 0) && all(t < size)) sum += source.Load(int3(t, 0));
  }
  return sum / sampleNum;
}

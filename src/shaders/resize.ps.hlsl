// Scaled sampling: a pixel covers inverseRatio texels of the input; above
// 1.05 texels per axis the mean of a grid of samples over that footprint.
cbuffer Constant : register(b0) { float2 inverseRatio; };
Texture2D<float4> source : register(t0);
SamplerState sampler0 : register(s0);

float4 main(float4 position : SV_Position) : SV_Target {
  float2 size;
  source.GetDimensions(size.x, size.y);
  float2 uv = position.xy * inverseRatio / size;
  float2 ratio = abs(inverseRatio);
  if (all(ratio < 1.05)) return source.Sample(sampler0, uv);
  int2 n = int2(trunc(min(ratio * 0.5 + 1.5, 16)));
  float2 step = inverseRatio / size / n;
  float2 first = uv - inverseRatio / size * 0.5 + step * 0.5;
  float4 sum = float4(0, 0, 0, 0);
  for (int y = 0; y < n.y; ++y) {
    for (int x = 0; x < n.x; ++x) sum += source.SampleLevel(sampler0, first + step * float2(x, y), 0);
  }
  return sum / (n.x * n.y);
}

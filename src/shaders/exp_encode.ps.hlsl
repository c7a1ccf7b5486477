cbuffer Constant : register(b0) { float base; };
Texture2D<float4> source : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  float4 c = source.Load(int3(position.xy, 0));
  return float4(exp(saturate(c.rgb) * base + 1), c.a);
}

// Samples its input; declares the position without reading it.
Texture2D<float4> source : register(t0);
SamplerState linearClamp : register(s0);

float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target {
  return source.Sample(linearClamp, uv);
}

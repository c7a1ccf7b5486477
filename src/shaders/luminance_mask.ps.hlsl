// A mask from the darkness of an image scaled about its centre, with a
// smooth step between the two limits.
cbuffer Constant : register(b0) {
  float limitMin;
  float limitMax;
  float2 scale;
};
Texture2D<float4> source : register(t0);
SamplerState sampler0 : register(s0);

float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target {
  float4 c = source.Sample(sampler0, (uv - 0.5) * scale + 0.5);
  float t = saturate((1 - dot(c.rgb, float3(0.299, 0.587, 0.114)) - limitMin) / (limitMax - limitMin));
  return float4(0, 0, 0, t * t * (3 - 2 * t));
}

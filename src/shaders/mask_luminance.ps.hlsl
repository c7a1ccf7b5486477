// The mask filter: the mask image turned by the angle about the mask
// centre and scaled to its drawn size; the output alpha is the luminance
// of the mask there (transparent outside it, through the border sampler).
cbuffer Constant : register(b0) {
  float2 offset;
  float2 inverseMaskSize;
  float angleS;
  float angleC;
};
Texture2D<float4> texture0 : register(t0);
SamplerState sampler0 : register(s0);

float4 main(float4 position : SV_Position) : SV_Target {
  float2 p = position.xy + offset;
  float2 uv = float2(angleC * p.x + angleS * p.y, -angleS * p.x + angleC * p.y) * inverseMaskSize + 0.5;
  float4 c = texture0.SampleLevel(sampler0, uv, 0);
  return float4(0, 0, 0, dot(c.rgb, float3(0.299, 0.587, 0.114)));
}

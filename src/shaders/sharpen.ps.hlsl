// The unsharp mask: the difference from the blur added, each channel kept
// within 0 ... alpha.
cbuffer Constant : register(b0) { float level; };
Texture2D<float4> texture0 : register(t0);
Texture2D<float4> blurBuffer : register(t1);

float4 main(float4 position : SV_Position) : SV_Target {
  float4 c = texture0.Load(int3(position.xy, 0));
  float3 b = blurBuffer.Load(int3(position.xy, 0)).rgb;
  return float4(min(max(c.rgb + (c.rgb - b) * level, 0), c.a), c.a);
}

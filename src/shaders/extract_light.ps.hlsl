// The bright part of the image: luma above the threshold, scaled.
cbuffer Constant : register(b0) {
  float threshold;
  float ratio;
  float limit;
};
Texture2D<float4> source : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  float4 c = source.Load(int3(position.xy, 0));
  float k = max(dot(c.rgb, float3(0.299, 0.587, 0.114)) - threshold, 0) * ratio;
  return float4(min(c.rgb * k, limit), min(k, 1));
}

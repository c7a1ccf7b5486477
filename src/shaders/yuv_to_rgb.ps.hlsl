// YUV to RGB: the offset is added to the input, then each row of the matrix
// gives one output channel.
cbuffer Constant : register(b0) {
  row_major float4x4 transform;
  float4 offset;
};
Texture2D<float4> source : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  float3 yuv = source.Load(int3(position.xy, 0)).rgb;
  return mul(transform, float4(yuv + offset.rgb, 1 + offset.w));
}

// RGB to YUV: each row of the matrix gives one output channel of the
// saturated input; the offset is added afterwards.
cbuffer Constant : register(b0) {
  row_major float4x4 transform;
  float4 offset;
};
Texture2D<float4> source : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  return mul(transform, saturate(source.Load(int3(position.xy, 0)))) + offset;
}

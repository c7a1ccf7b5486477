// The mosaic's expansion: each pixel takes the texel of its block.
cbuffer Constant : register(b0) {
  float2 offset;
  float length;
};
Texture2D<float4> source : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  return source.Load(int3(int2(floor((position.xy + offset) / length)), 0));
}

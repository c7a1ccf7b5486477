// Writes a pattern that depends on the pixel, the input and the constants.
cbuffer Constants : register(b0) {
  float scale;
  float2 offset;  // at byte 4, as HLSL packs it
};
Texture2D<float4> source : register(t0);
RWTexture2D<float4> target : register(u0);

[numthreads(1, 1, 1)]
void main(uint3 id : SV_DispatchThreadID) {
  float4 value = source.Load(int3(id.xy, 0));
  target[id.xy] = float4(value.x * scale + offset.x, id.x, id.y, value.w + offset.y);
}

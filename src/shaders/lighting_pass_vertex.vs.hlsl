// The full-frame quad of the lighting pass; its normal carries the view ray
// of each corner.
struct Output {
  float4 position : SV_Position;
  float3 view : NORMAL0;
};

Output main(float4 position : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD, float alpha : COLOR) {
  Output output;
  output.position = float4(position.xyz, 1);
  output.view = normal;
  return output;
}

// The full-target quad with texture coordinates.
struct Output {
  float4 position : SV_Position;
  float2 uv : TEXCOORD0;
};

Output main(float3 position : POSITION, float2 uv : TEXCOORD0) {
  Output output;
  output.position = float4(position, 1);
  output.uv = uv;
  return output;
}

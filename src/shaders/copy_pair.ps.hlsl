// The first input as the colour, the second as the second output of
// dual-source blending (its alpha weights the mix with the target).
Texture2D<float4> colour : register(t0);
Texture2D<float4> weight : register(t1);

struct Output {
  float4 colour : SV_Target0;
  float4 weight : SV_Target1;
};

Output main(float4 position : SV_Position) {
  Output output;
  output.colour = colour.Load(int3(position.xy, 0));
  output.weight = weight.Load(int3(position.xy, 0));
  return output;
}

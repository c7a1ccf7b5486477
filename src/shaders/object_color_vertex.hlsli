// Coloured vertices: the position through the projection, the colour as it is.
#include "object_constant.hlsli"

struct Output {
  float4 position : SV_Position;
  float4 color : COLOR0;
};

Output main(float4 position : POSITION, float4 color : COLOR) {
  Output output;
  output.position = mul(position, projection);
  output.color = color;
  return output;
}

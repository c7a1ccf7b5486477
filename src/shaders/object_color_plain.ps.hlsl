// A coloured object with the blend mode against the frame copy.
#include "object_color_pixel.hlsli"

float4 main(float4 position : SV_Position, float4 color : COLOR0) : SV_Target {
  bool keep;
  float4 result = objectPixel(position, color, keep);
  if (!keep) discard;
  return result;
}

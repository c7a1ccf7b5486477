// A coloured object under a camera.
#include "object_color_pixel.hlsli"
#include "object_depth.hlsli"

float4 main(float4 position : SV_Position, float4 color : COLOR0) : SV_Target {
  bool keep;
  float4 c = objectPixel(position, color, keep);
  float4 result;
  if (!keep || !mergeDepth(position, c, float4(0, 0, 0, -1), result)) discard;
  return result;
}

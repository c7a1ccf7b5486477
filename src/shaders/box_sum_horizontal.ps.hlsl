// The mean of the 2 range + 1 pixels of a row around each pixel; pixels
// outside the image count as zero.
#include "box_sum.hlsli"

float4 main(float4 position : SV_Position) : SV_Target { return boxSum(int2(position.xy), int2(1, 0)); }

// The mean of the 2 range + 1 pixels of a column around each pixel; pixels
// outside the image count as zero.
#include "box_sum.hlsli"

float4 main(float4 position : SV_Position) : SV_Target { return boxSum(int2(position.xy), int2(0, 1)); }

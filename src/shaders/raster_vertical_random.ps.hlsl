// The raster, vertical, random amplitudes.
#include "raster.hlsli"

float4 main(float4 position : SV_Position) : SV_Target { return raster(int2(position.xy), true, true); }

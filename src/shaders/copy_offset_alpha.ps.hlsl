// The input moved by an offset (transparent outside) times an opacity.
#include "load_moved.hlsli"

cbuffer Constant : register(b0) {
  float alpha;
  int2 offset;
};
Texture2D<float4> source : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  return loadOrTransparent(source, int2(position.xy) + offset) * alpha;
}

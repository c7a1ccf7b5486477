// The drawing constants of objects, shared by both stages at b0.
#ifndef OBJECT_CONSTANT_HLSLI
#define OBJECT_CONSTANT_HLSLI
cbuffer Constant : register(b0) {
  float4x4 projection;  // transposed on the CPU: mul(position, projection)
  float alpha;
  int blend;
  // Distance per unit of the depth images: the depth they store is
  // 51.2 / (depth after the divide), the distance times 1024 / focal.
  float depthScale;
  float4x4 normalWorld;
  float shine;
};
#endif

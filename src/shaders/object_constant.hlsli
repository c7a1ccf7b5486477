// The drawing constants of objects, shared by both stages at b0.
cbuffer Constant : register(b0) {
  float4x4 projection;  // transposed on the CPU: mul(position, projection)
  float alpha;
  int blend;
  float4x4 normalWorld;
  float shine;
};

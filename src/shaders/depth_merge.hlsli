// The depth and transparency merge of what is drawn under a camera. The
// views are rasterizer-ordered: the fragments of one pixel run this in
// drawing order. The includer declares `depthScale` (the distance per unit
// of the depth images); OBJECT_LIGHTING adds the normal images of the lit
// camera.
#ifndef DEPTH_MERGE_HLSLI
#define DEPTH_MERGE_HLSLI

RasterizerOrderedTexture2D<float> depthBuffer : register(u1);
RasterizerOrderedTexture2D<float4> transparentBuffer : register(u2);
RasterizerOrderedTexture2D<float> transparentDepthBuffer : register(u3);
#ifdef OBJECT_LIGHTING
RasterizerOrderedTexture2D<float4> normalBuffer : register(u4);
RasterizerOrderedTexture2D<float4> normalTransparentBuffer : register(u5);
#endif

// False when the fragment is not drawn (hidden, or merged into the
// transparent layer); else the colour to put over the frame. normal is the
// world normal with the shine in w, negated on back faces.
bool mergeDepth(float4 position, float4 color, float4 normal, out float4 result) {
  int2 p = int2(position.xy);
  float d = 51.2 / position.z;
  // Within half a pixel of distance of what is stored the two surfaces mix,
  // at every focal length.
  float w = (depthBuffer[p] - d) * depthScale + 0.5;
  result = color;
  if (w <= 0) return false;
  if (w < 1) {
    result = color * w;
    return true;
  }
  if (color.a < 0.99) {
    if (color.a < 0.001) return false;
    float4 t = transparentBuffer[p];
    if (transparentDepthBuffer[p] >= d) {
      transparentDepthBuffer[p] = d;
      transparentBuffer[p] = t * (1 - color.a) + color;
#ifdef OBJECT_LIGHTING
      if (color.a >= (1 - color.a) * t.a) normalTransparentBuffer[p] = normal;
#endif
    } else {
      transparentBuffer[p] = color * (1 - t.a) + t;
#ifdef OBJECT_LIGHTING
      if (t.a < (1 - t.a) * color.a) normalTransparentBuffer[p] = normal;
#endif
    }
    return false;
  }
  if (d < transparentDepthBuffer[p]) {
    transparentDepthBuffer[p] = d;
    transparentBuffer[p] = float4(0, 0, 0, 0);
#ifdef OBJECT_LIGHTING
    normalTransparentBuffer[p] = float4(0, 0, 0, -1);
#endif
  }
  depthBuffer[p] = d;
#ifdef OBJECT_LIGHTING
  normalBuffer[p] = normal;
#endif
  return true;
}
#endif

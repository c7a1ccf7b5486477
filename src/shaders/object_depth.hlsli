// The depth and transparency merge of objects drawn under a camera, with
// the objects' constants. OBJECT_LIGHTING adds the normal images of the lit
// camera.
#include "object_constant.hlsli"
#include "depth_merge.hlsli"

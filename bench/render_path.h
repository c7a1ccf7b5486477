#pragma once
// Which render path the benchmarks' frames take, for their labels and the
// comparison with the peers: the path asked for through TAVREN_RENDER_PATH
// and the device it runs on. The one place that names the path.
#include <cstdlib>
#include <string>

#include "media/direct3d_service.h"

inline std::string renderPathLabel() {
  const char* asked = std::getenv("TAVREN_RENDER_PATH");
  // Every frame is composed through the GPU layer; a render path chosen by
  // the render service is to be asked for here.
  const std::string path = "gpu";
  const Platform::Gpu::AdapterInfo& adapter = Media::Direct3DService::Get()->device->adapterInfo();
  const std::string env = asked ? std::string("TAVREN_RENDER_PATH=") + asked : "TAVREN_RENDER_PATH unset";
  return "path " + path + " (" + env + ") on " + adapter.name + (adapter.software ? " (software)" : "");
}

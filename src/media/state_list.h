#pragma once
// The numbered pipeline states every drawing path shares. Each entry is made
// on its first use and kept while the list lives.
#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "media/com_resource.h"
#include "media/direct3d_service.h"

namespace Shader {

namespace Gpu = Platform::Gpu;

template <typename State, std::size_t N>
class StateList {
 public:
  static constexpr std::size_t kCount = N;
  StateList(const StateList&) = delete;
  StateList& operator=(const StateList&) = delete;

  // Entry n; out-of-range numbers are a caller's fault.
  const std::shared_ptr<State>& get(std::size_t entry) { return entries_.at(entry).createResource(resourcePlace_); }
  // Whether entry n has been made.
  bool created(std::size_t entry) const { return entries_.at(entry).get() != nullptr; }

 protected:
  explicit StateList(const char* resourcePlace) : resourcePlace_(resourcePlace) {}
  ~StateList() {
    if (Media::Direct3DService* service = Media::Direct3DService::Get()) {
      for (auto& entry : entries_) service->forget(entry.get().get());
    }
  }

  std::array<Media::ComResource<State>, N> entries_;

 private:
  const char* resourcePlace_;
};

// Seven samplers: linear or nearest, with border, clamp, wrap and mirror
// addressing.
class SamplerStateList : public StateList<Gpu::SamplerState, 7> {
 public:
  SamplerStateList();
};

// Twenty-one blend states.
class BlendStateList : public StateList<Gpu::BlendState, 21> {
 public:
  BlendStateList();
};

// Three rasterizer states: solid two-sided, solid without back faces,
// wireframe.
class RasterizerStateList : public StateList<Gpu::RasterizerState, 3> {
 public:
  RasterizerStateList();
};

}  // namespace Shader

#include "effect/render_context.h"

#include <algorithm>

namespace Effect {

std::shared_ptr<Media::ResourceBuffer> TempBufferMap::find(const std::string& name) {
  const auto it = index_.find(name);
  if (it == index_.end()) return {};
  entries_.splice(entries_.begin(), entries_, it->second);
  return it->second->second;
}

void TempBufferMap::insert(const std::string& name, std::shared_ptr<Media::ResourceBuffer> buffer) {
  const auto it = index_.find(name);
  if (it != index_.end()) {
    it->second->second = std::move(buffer);
    entries_.splice(entries_.begin(), entries_, it->second);
    return;
  }
  entries_.emplace_front(name, std::move(buffer));
  index_.emplace(name, entries_.begin());
}

void TempBufferMap::clear() {
  index_.clear();
  entries_.clear();
}

}  // namespace Effect

namespace Render {

void SectionTime::set(SectionTime& out, const Effect::ObjectTiming& object, std::int32_t frame, double position) {
  const auto& bounds = object.boundaries;
  const auto n = static_cast<std::int32_t>(bounds.size());
  const auto index =
      static_cast<std::int32_t>(std::upper_bound(bounds.begin(), bounds.end(), frame - object.start) - bounds.begin());
  const std::int32_t point = index == 0 ? object.start : object.start + bounds[index - 1];
  const std::int32_t next = index < n ? object.start + bounds[index] : object.end;
  out.index = index;
  out.count = n + 1;
  out.offset = position - point;
  out.length = std::max(1, next - point);
  out.progress = (position - object.start) / std::max(1, object.end - object.start);
}

void SectionTime::setWhole(SectionTime& out, const Effect::ObjectTiming& object, double position) {
  out.index = 0;
  out.count = 1;
  out.offset = position - object.start;
  out.length = std::max(1, object.end - object.start);
  out.progress = out.offset / out.length;
}

}  // namespace Render

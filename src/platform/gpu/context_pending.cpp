// Deferred host passes. A pass that may wait (HostKernel::defer*) is kept
// with its source and target until something else uses one of them; the
// chain of waiting passes behind the image then runs as one, so a blur's
// passes between two uses write only their last image. Every use of an
// image goes through here: device work through prepare(), host work
// through the host calls.
//
// While a pass waits its images have no other pending work: it waited for
// the device's work on them when it was recorded, and every later use
// settles them first. Running it therefore needs no wait.
#include <algorithm>

#include "platform/gpu/context_impl.h"

namespace Platform::Gpu {
namespace {

ImageAlloc* allocOf(const std::shared_ptr<Texture2D>& texture) {
  return texture ? static_cast<TextureImpl&>(*texture).image.get() : nullptr;
}

HostImage viewOf(const std::shared_ptr<Texture2D>& texture) {
  const ImageAlloc& image = *allocOf(texture);
  return {image.host, image.hostPitch, image.width, image.height, image.format->format};
}

}  // namespace

bool ContextImpl::deferOnHost(std::unique_ptr<HostDeferredPass> pass, std::shared_ptr<Texture2D> source,
                              std::shared_ptr<Texture2D> target) {
  ImageAlloc* from = allocOf(source);
  ImageAlloc* to = allocOf(target);
  if (!pass || !from || !to || from == to || !from->host || !to->host) return false;
  // The target's old contents are overwritten whole; whoever waits to read
  // them runs now.
  settle(to, true, true);
  const bool sourcePending =
      std::any_of(pending_.begin(), pending_.end(), [&](const PendingPass& p) { return allocOf(p.target) == from; });
  const Tracked* tracked[2] = {to, sourcePending ? nullptr : from};
  waitForHost(tracked, 2);
  pending_.push_back({std::move(pass), std::move(source), std::move(target)});
  return true;
}

void ContextImpl::settle(const Tracked* image, bool write, bool whole) {
  if (pending_.empty() || !image) return;
  // Readers first: they must see the image as it is before this use.
  for (std::size_t i = 0; write && i < pending_.size();) {
    if (allocOf(pending_[i].source) == image) {
      materialise(i);
      i = 0;
    } else {
      ++i;
    }
  }
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    if (allocOf(pending_[i].target) == image) {
      if (whole) {
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        materialise(i);
      }
      break;
    }
  }
  dropDeadPending();
}

void ContextImpl::materialise(std::size_t index) {
  // The chain: passes whose targets feed one another, back to a real image.
  std::vector<std::size_t> chain{index};
  for (;;) {
    const ImageAlloc* source = allocOf(pending_[chain.front()].source);
    const auto feeding = std::find_if(pending_.begin(), pending_.end(),
                                      [&](const PendingPass& p) { return allocOf(p.target) == source; });
    if (feeding == pending_.end()) break;
    chain.insert(chain.begin(), static_cast<std::size_t>(feeding - pending_.begin()));
  }
  std::vector<const HostDeferredPass*> passes;
  for (std::size_t i : chain) passes.push_back(pending_[i].pass.get());
  const PendingPass& last = pending_[index];
  const HostImage source = viewOf(pending_[chain.front()].source);
  std::vector<std::shared_ptr<Texture2D>> done{last.target};
  if (!last.pass->runChain(passes.data(), passes.size(), source, viewOf(last.target))) {
    // One by one: every image of the chain is written, none waits any more.
    done.clear();
    for (std::size_t i : chain) {
      pending_[i].pass->run(viewOf(pending_[i].source), viewOf(pending_[i].target));
      done.push_back(pending_[i].target);
    }
  }
  std::erase_if(pending_, [&](const PendingPass& p) {
    return std::find(done.begin(), done.end(), p.target) != done.end();
  });
}

void ContextImpl::dropDeadPending() {
  // A target no one else holds is never read: its pass need not run.
  for (bool dropped = true; dropped;) {
    const std::size_t before = pending_.size();
    std::erase_if(pending_, [](const PendingPass& p) { return p.target.use_count() == 1; });
    dropped = pending_.size() != before;
  }
}

}  // namespace Platform::Gpu

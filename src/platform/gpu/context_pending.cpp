// Deferred host passes and draws. A pass that may wait (HostKernel::defer*)
// is kept with its source and target until something else uses one of
// them; the chain of waiting passes behind the image then runs as one, so a
// blur's passes between two uses write only their last image. A chain ends
// (runs) before a pass that would make it hold more images than are kept
// for reuse, or keep more rows than its kernel allows, so a long chain of
// filters runs in pieces and holds no more than one piece. A draw that
// may wait (deferDrawRows) joins the others on its target until something
// else uses the target or writes what a draw reads; they then run together,
// each reading a picture whose passes still wait straight from them. Every
// use of an image goes through here: device work through prepare(), host
// work through the host calls.
//
// While a pass or draw waits its images have no other pending work: it
// waited for the device's work on them when it was recorded, and every
// later use settles them first. Running it therefore needs no wait. No
// waiting pass reads the target of waiting draws, nor does a draw read a
// waiting draw's target: recording either runs the other first.
#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "platform/gpu/context_impl.h"

namespace Platform::Gpu {
namespace {

// Passes of a chain that runs as one, at most: beside so many, writing
// one more image costs little, and finding a chain's passes costs its
// length for each pass added.
constexpr std::size_t kMaxChainPasses = 64;

ImageAlloc* allocOf(const std::shared_ptr<Texture2D>& texture) {
  return texture ? static_cast<TextureImpl&>(*texture).image.get() : nullptr;
}

HostImage viewOf(const std::shared_ptr<Texture2D>& texture) { return hostView(*allocOf(texture)); }

// A whole image copied as it is. In a chain it does nothing: the pass after
// it reads the copy's source.
class CopyPass final : public HostDeferredPass {
 public:
  void run(const HostImage& source, const HostImage& target) const override {
    const std::size_t bytes = std::size_t{source.rowPitch} < target.rowPitch ? source.rowPitch : target.rowPitch;
    for (std::uint32_t y = 0; y < target.height; ++y) std::memcpy(target.row(y), source.row(y), bytes);
  }
  bool runChain(const HostDeferredPass* const*, std::size_t, const HostImage&, const HostImage&,
                HostThreads) const override {
    return false;
  }
};

bool isCopy(const HostDeferredPass* pass) { return dynamic_cast<const CopyPass*>(pass) != nullptr; }

// The index of the waiting pass that writes `image`; the list's size when
// none does.
template <typename Pending>
std::size_t writerOf(const Pending& pending, const Tracked* image) {
  const auto writer =
      std::find_if(pending.begin(), pending.end(), [&](const auto& p) { return allocOf(p.target) == image; });
  return static_cast<std::size_t>(writer - pending.begin());
}

// The passes of a chain that do work: copies leave it.
template <typename Pending>
std::vector<const HostDeferredPass*> workOf(const Pending& pending, const std::vector<std::size_t>& chain) {
  std::vector<const HostDeferredPass*> passes;
  for (std::size_t i : chain) {
    if (!isCopy(pending[i].pass.get())) passes.push_back(pending[i].pass.get());
  }
  return passes;
}

}  // namespace

bool ContextImpl::deferCopy(TextureImpl& to, TextureImpl& from) {
  if (!to.image || !from.image || !to.image->host || !from.image->host || to.image->format != from.image->format ||
      to.image->width != from.image->width || to.image->height != from.image->height) {
    return false;
  }
  std::shared_ptr<Texture2D> target = to.weak_from_this().lock(), source = from.weak_from_this().lock();
  return source && target &&
         deferOnHost({std::make_unique<CopyPass>(), std::move(source), std::move(target), "", giveWayFlag()});
}

bool ContextImpl::deferOnHost(PendingPass pass) {
  ImageAlloc* from = allocOf(pass.source);
  ImageAlloc* to = allocOf(pass.target);
  if (!pass.pass || !from || !to || from == to || !from->host || !to->host) return false;
  // A pass whose own images pass what a chain may hold runs now.
  if (from->memory.bytes + to->memory.bytes > kHostRecycleBudget) return false;
  runDrawsOn(from);
  // The target's old contents are overwritten whole; whoever waits to read
  // them runs now.
  settle(to, true, true);
  endChainBefore(from, to, *pass.pass);
  const bool sourcePending =
      std::any_of(pending_.begin(), pending_.end(), [&](const PendingPass& p) { return allocOf(p.target) == from; });
  const Tracked* tracked[2] = {to, sourcePending ? nullptr : from};
  waitForHost(tracked, 2);
  pending_.push_back(std::move(pass));
  return true;
}

GiveWayFlag ContextImpl::ownFlag(const std::vector<GiveWayFlag>& recorded) const {
  GiveWayFlag own = giveWayFlag();
  for (const GiveWayFlag& flag : recorded)
    if (flag != own) return nullptr;
  return own;
}

void ContextImpl::endChainBefore(const ImageAlloc* source, const ImageAlloc* target, const HostDeferredPass& next) {
  const std::size_t writer = writerOf(pending_, source);
  if (writer == pending_.size()) return;
  const std::vector<std::size_t> chain = chainOf(writer);
  VkDeviceSize held = source->memory.bytes + target->memory.bytes;
  for (std::size_t i : chain) held += allocOf(pending_[i].source)->memory.bytes;
  std::vector<const HostDeferredPass*> passes = workOf(pending_, chain);
  passes.push_back(&next);
  if (chain.size() < kMaxChainPasses && held <= kHostRecycleBudget &&
      next.chainBytes(passes.data(), passes.size(), viewOf(pending_[chain.front()].source), hostView(*target)) !=
          HostDeferredPass::kNotFused) {
    return;
  }
  materialise(writer);
}

HostThreads ContextImpl::chargeChain(const HostDeferredPass* const* chain, std::size_t count,
                                     const HostImage& source, const HostImage& target, MemoryShare* share) {
  const std::uint64_t bytes = chain[count - 1]->chainBytes(chain, count, source, target);
  return bytes != HostDeferredPass::kNotFused && core_->chargeHost(bytes, share) ? HostThreads::All
                                                                                 : HostThreads::One;
}

bool ContextImpl::deferDraw(PendingDraw draw, std::shared_ptr<Texture2D> target) {
  ImageAlloc* from = allocOf(draw.source);
  ImageAlloc* to = allocOf(target);
  if (!draw.draw || !from || !to || from == to || !from->host || !to->host) return false;
  runDrawsOn(from);
  // The draws on the target stay; whatever else reads or makes it runs now.
  runDrawsReading(to);
  settlePasses(to, true, false);
  const Tracked* tracked[2] = {to, from};
  waitForHost(tracked, 2);
  auto group = std::find_if(pendingDraws_.begin(), pendingDraws_.end(),
                            [&](const PendingDraws& p) { return allocOf(p.target) == to; });
  if (group != pendingDraws_.end() && !group->draws.empty() && typeid(*group->draws.front().draw) != typeid(*draw.draw)) {
    runDraws(static_cast<std::size_t>(group - pendingDraws_.begin()));
    group = pendingDraws_.end();
  }
  if (group == pendingDraws_.end()) {
    pendingDraws_.push_back({std::move(target), {}, std::nullopt, 0});
    group = pendingDraws_.end() - 1;
  }
  group->draws.push_back(std::move(draw));
  // Many large layers run before their images outgrow what can be reused.
  group->held += from->memory.bytes;
  const std::size_t writer = writerOf(pending_, from);
  if (writer < pending_.size()) {
    for (std::size_t i : chainOf(writer)) group->held += allocOf(pending_[i].source)->memory.bytes;
  }
  if (group->held > kHostRecycleBudget) runDraws(static_cast<std::size_t>(group - pendingDraws_.begin()));
  return true;
}

bool ContextImpl::deferClear(const std::shared_ptr<Texture2D>& texture, const float values[4]) {
  ImageAlloc* image = allocOf(texture);
  if (!image || !image->host || image->format->format != FORMAT_R16G16B16A16_FLOAT) return false;
  // Overwritten whole: the draws that waited on it need not run.
  std::erase_if(pendingDraws_, [&](const PendingDraws& p) { return allocOf(p.target) == image; });
  settle(image, true, true);
  const Tracked* tracked = image;
  waitForHost(&tracked, 1);
  pendingDraws_.push_back({texture, {}, std::array<float, 4>{values[0], values[1], values[2], values[3]}});
  return true;
}

void ContextImpl::runDrawsOn(const Tracked* target) {
  for (std::size_t g = 0; g < pendingDraws_.size(); ++g) {
    if (allocOf(pendingDraws_[g].target) == target) return runDraws(g);
  }
}

void ContextImpl::runDrawsReading(const Tracked* image) {
  for (std::size_t g = 0; g < pendingDraws_.size();) {
    const auto& draws = pendingDraws_[g].draws;
    if (std::any_of(draws.begin(), draws.end(), [&](const PendingDraw& d) { return allocOf(d.source) == image; })) {
      runDraws(g);
      g = 0;
    } else {
      ++g;
    }
  }
}

void ContextImpl::runDraws(std::size_t index) {
  const PendingDraws group = std::move(pendingDraws_[index]);
  pendingDraws_.erase(pendingDraws_.begin() + static_cast<std::ptrdiff_t>(index));
  if (group.draws.empty()) {
    if (group.clear) clearOnHost(*allocOf(group.target), group.clear->data());
    return;
  }
  std::vector<const HostDeferredDraw*> draws;
  std::vector<HostDrawSource> sources;
  std::vector<std::unique_ptr<HostChainRows>> rows;
  std::vector<std::shared_ptr<Texture2D>> held;  // what the sources read, until the draws are done
  std::vector<MemoryShare> kept;                  // the charge of what their readers keep
  std::vector<GiveWayFlag> recorded;              // the draws' and their streamed passes'
  HostThreads threads = HostThreads::All;
  for (const PendingDraw& d : group.draws) {
    HostDrawSource source{viewOf(d.source)};
    recorded.push_back(d.giveWay);
    const std::size_t writer = writerOf(pending_, allocOf(d.source));
    if (writer < pending_.size()) {
      const std::vector<std::size_t> chain = chainOf(writer);
      const std::vector<const HostDeferredPass*> passes = workOf(pending_, chain);
      held.push_back(pending_[chain.front()].source);
      const HostImage first = viewOf(held.back());
      std::unique_ptr<HostChainRows> made;
      if (passes.empty()) {
        source.image = first;
      } else if ((made = passes.back()->chainRows(passes.data(), passes.size(), first, source.image))) {
        // The passes keep waiting: their target is still unwritten for any
        // later reader.
        source.rows = rows.emplace_back(std::move(made)).get();
        for (std::size_t i : chain) recorded.push_back(pending_[i].giveWay);
        MemoryShare& share = kept.emplace_back();
        if (chargeChain(passes.data(), passes.size(), first, source.image, &share) == HostThreads::One)
          threads = HostThreads::One;
        ++passCounts_[d.shader].streamed;
      } else {
        materialise(writer);
      }
    }
    draws.push_back(d.draw.get());
    sources.push_back(source);
  }
  const GiveWayFlag own = ownFlag(recorded);
  HostGiveWay giveWay(own.get());
  draws.front()->runAll(draws.data(), sources.data(), draws.size(), viewOf(group.target),
                        group.clear ? group.clear->data() : nullptr, threads);
  if (giveWay.gaveWay())
    for (const PendingDraw& d : group.draws) ++passCounts_[d.shader].gaveWay;
}

void ContextImpl::settle(const Tracked* image, bool write, bool whole) {
  if (!image) return;
  // No waiting draw reads another's target, so the order of the two does
  // not matter.
  runDrawsOn(image);
  if (write) runDrawsReading(image);
  settlePasses(image, write, whole);
}

void ContextImpl::settlePasses(const Tracked* image, bool write, bool whole) {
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

std::vector<std::size_t> ContextImpl::chainOf(std::size_t index) const {
  // Passes whose targets feed one another, back to a real image.
  std::vector<std::size_t> chain{index};
  for (std::size_t feeding; (feeding = writerOf(pending_, allocOf(pending_[chain.front()].source))) < pending_.size();)
    chain.insert(chain.begin(), feeding);
  return chain;
}

const ImageAlloc* ContextImpl::readThrough(const ImageAlloc* image) const {
  const std::size_t writer = writerOf(pending_, image);
  if (writer == pending_.size()) return image;
  const std::vector<std::size_t> chain = chainOf(writer);
  return workOf(pending_, chain).empty() ? allocOf(pending_[chain.front()].source) : image;
}

void ContextImpl::materialise(std::size_t index) {
  const std::vector<std::size_t> chain = chainOf(index);
  const std::vector<const HostDeferredPass*> passes = workOf(pending_, chain);
  const PendingPass& last = pending_[index];
  const HostImage source = viewOf(pending_[chain.front()].source);
  const HostImage target = viewOf(last.target);
  std::vector<std::shared_ptr<Texture2D>> done{last.target};
  std::vector<GiveWayFlag> recorded;
  for (std::size_t i : chain) recorded.push_back(pending_[i].giveWay);
  const GiveWayFlag own = ownFlag(recorded);
  HostGiveWay giveWay(own.get());
  MemoryShare kept;
  const bool ran =
      passes.empty() ? (CopyPass().run(source, target), true)
                     : passes.back()->runChain(passes.data(), passes.size(), source, target,
                                               chargeChain(passes.data(), passes.size(), source, target, &kept));
  if (!ran) {
    // Passes that do not run as one go one by one: every image of the
    // chain is written, none waits any more.
    done.clear();
    for (std::size_t i : chain) {
      pending_[i].pass->run(viewOf(pending_[i].source), viewOf(pending_[i].target));
      done.push_back(pending_[i].target);
    }
  }
  if (giveWay.gaveWay())
    for (std::size_t i : chain)
      if (!pending_[i].shader.empty()) ++passCounts_[pending_[i].shader].gaveWay;
  std::erase_if(pending_, [&](const PendingPass& p) {
    return std::find(done.begin(), done.end(), p.target) != done.end();
  });
}

void ContextImpl::finishHeld() {
  auto hold = lock();
  dropDeadPending();
  while (!pendingDraws_.empty()) runDraws(0);
  finish();
  // Upload memory kept for the next uploads goes too: every batch is done.
  for (Batch& batch : batches_) releaseBlocks(batch);
  for (HostBlock& block : freeBlocks_) core_->destroyHostBlock(block);
  freeBlocks_.clear();
}

void ContextImpl::dropDeadPending() {
  // A target no one else holds is never read: its passes and draws need
  // not run.
  std::erase_if(pendingDraws_, [](const PendingDraws& p) { return p.target.use_count() == 1; });
  for (bool dropped = true; dropped;) {
    const std::size_t before = pending_.size();
    std::erase_if(pending_, [](const PendingPass& p) { return p.target.use_count() == 1; });
    dropped = pending_.size() != before;
  }
}

}  // namespace Platform::Gpu

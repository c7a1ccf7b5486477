#include "media/cut_images.h"

#include "platform/gpu/types.h"
#include "system/event_service.h"
#include "system/translate_service.h"

namespace Media {
namespace {
static_assert(kLargestSide == Platform::Gpu::kMaxTextureSide);
thread_local std::uint64_t t_cuts = 0;
}  // namespace

CutImages::CutImages() : outer_(t_cuts) { t_cuts = 0; }
CutImages::~CutImages() { t_cuts = outer_; }
bool CutImages::any() const { return t_cuts != 0; }

void noteAskedSize(std::uint64_t width, std::uint64_t height) {
  if (width > kLargestSide || height > kLargestSide) ++t_cuts;
}

std::wstring cutReason() {
  return Translate::translate(Translate::Table::Message, L"画像が最大サイズ(16384x16384)を超えたため切り取られました");
}

void reportCut(const std::wstring& subject, std::uint64_t round) {
  Event::EventService::postWarningOnce(cutReason() + L"\n" + subject, round);
}

}  // namespace Media

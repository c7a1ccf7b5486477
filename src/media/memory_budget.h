#pragma once
// Shares of the program's memory budget (system/memory_budget.h) that
// decoded pictures and movie frames, the frames of nested scenes, and the
// device's images where its memory is the host's (a software device) draw
// from, so that large media cannot take the program's memory between them:
// a 16000 x 16000 picture is a gigabyte decoded and three more on its way
// to the screen.
//
// A picture is admitted only when its whole way to the screen (its decoded
// bytes, the decoder's own copy, the copy uploaded to the device and the
// working-format image made of it, 8 bytes a pixel) fits in the budget,
// and what it takes while it is decoded (its decoded bytes and the
// decoder's copy) fits in what is left. It then holds a share of its
// decoded bytes for as long as it lives (in a cache too), and gives the
// decoder's back at once. The device's images are charged as they are made
// (Direct3DService), and so is what the CPU's passes keep beside them;
// what the device and the caches hold idle is given back before a picture
// is refused. Images made for a picture can be refused, and so can those
// an object's effects make while it is drawn: the frame's own images are
// counted but always made, so a full budget leaves pictures and objects
// out of a frame, never the frame. What is refused is missing where it was
// wanted; the user is told once for each file, scene or object, and an
// export names it at its end instead, with the frames it is missing from.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Media::MemoryBudget {

// A share of the budget; its bytes go back when its last copy goes.
using Share = std::shared_ptr<const void>;

// The share of so many bytes, or empty when they do not fit.
Share take(std::uint64_t bytes);

// The share of a device image's bytes: refused past the budget while this
// thread makes images that may be refused (RefusableImages), else always
// given, so that what the device holds still counts against the pictures.
Share charge(std::uint64_t bytes);

// While it lives, the device images this thread makes may be refused: a
// picture's, or those of an object being drawn.
class RefusableImages {
 public:
  RefusableImages();
  ~RefusableImages();
  RefusableImages(const RefusableImages&) = delete;
  RefusableImages& operator=(const RefusableImages&) = delete;
};

// What holds memory idle that it can give back (the device's released
// images), asked before a picture is refused; its owner installs it, and
// removes it with an empty one.
void setReclaim(std::function<void()> reclaim);

// What a cache holds idle under shares (entries that no one else uses) and
// lets go before any share is refused, so that a cache sized past the
// budget never keeps a new picture out. The owner adds it, and removes it
// before it goes; it is called under a lock and must take no share.
void addIdleHolder(const void* owner, std::function<void()> release);
void removeIdleHolder(const void* owner);

// A picture admitted: the share its decoded bytes keep, and the share of
// the decoder's copy, which the decoder holds while it decodes.
struct Admission {
  Share picture;
  Share onTheWay;
  explicit operator bool() const { return picture != nullptr; }
};
// Admits a picture of width x height pixels of bytesPerPixel bytes; empty
// when its way to the screen does not fit (see above).
Admission admitPicture(std::uint64_t width, std::uint64_t height, std::uint32_t bytesPerPixel);

// The bytes the living shares hold.
std::uint64_t getUsed();

// The object kept together with its share: the share goes when the last
// holder of the object lets it go.
template <typename T>
std::shared_ptr<T> keepWith(std::shared_ptr<T> object, Share share) {
  if (!object || !share) return object;
  auto both = std::make_shared<std::pair<std::shared_ptr<T>, Share>>(std::move(object), std::move(share));
  T* kept = both->first.get();
  return std::shared_ptr<T>(std::move(both), kept);
}

// Notes as left out (system/left_out.h), each time, that the subject (a
// file's path, a scene's name, an object) was not loaded for the budget:
// "メモリの上限を超えるため読み込めません" with the subject and the budget's
// refusal (where it is set). The drawing that wanted it tells the user: in
// an error box once for each subject, or, during an export, at its end.
void reportRefused(const std::wstring& subject);

}  // namespace Media::MemoryBudget

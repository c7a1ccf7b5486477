#pragma once
// Images cut at the largest side. A device image is at most 16384 pixels a
// side: one asked for larger (a figure widened by its filters) is made cut
// to it about its middle (Media::ResourceBuffer), and what fell outside is
// not in the frame. The drawing that wanted it watches for cuts while it
// draws, and names what it drew cut once in a warning box for each subject
// (the object is drawn, so it is no error), or, during an export, at its
// end instead; the render tells the log that the object was drawn cut
// (what is kept is drawn where it stands: nothing is left out).
#include <cstdint>
#include <string>

namespace Media {

inline constexpr std::uint32_t kLargestSide = 16384;

// Counts the images cut on this thread while it lives; a watch made inside
// another counts them in its place.
class CutImages {
 public:
  CutImages();
  ~CutImages();
  CutImages(const CutImages&) = delete;
  CutImages& operator=(const CutImages&) = delete;

  bool any() const;

 private:
  std::uint64_t outer_;
};

// An image asked for at that size is made cut: counted when a side passes
// the largest.
void noteAskedSize(std::uint64_t width, std::uint64_t height);

// Why an image was cut, in the interface's language:
// "画像が最大サイズ(16384x16384)を超えたため切り取られました".
std::wstring cutReason();
// Tells the user, once for the subject (an object as shown) in the round
// of the user's acts it was met in (Event::EventService::userAct), that
// its image was cut: the warning box of the reason with the subject, after
// the current operation.
void reportCut(const std::wstring& subject, std::uint64_t round);

}  // namespace Media

// Exports a scene through the built-in AVI saver and reads the file back
// with our reader. The input chooses the scene's size, rates and range,
// the video and sound formats, the frames whose render fails, a cancel and
// how soon a RIFF is full (small limits make OpenDML files); the frames
// and the sound are patterns of the input. Every frame the saver wrote
// must read back as it was drawn, and the sound as it was made.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "fuzz_install.h"
#include "fuzz_services.h"
#include "media/audio_buffer.h"
#include "media/image_buffer.h"
#include "plugin/avi_reader.h"
#include "plugin/avi_writer.h"
#include "plugin/neighbours.h"
#include "plugin/output_service.h"
#include "system/service.h"

namespace {

// Reads the choices off the front of the input; zeros once it is spent.
class Choices {
 public:
  Choices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size), levels_(size) {
    for (std::size_t i = 0; i < size; ++i) levels_[i] = (static_cast<float>(data[i]) - 128) / 128;
  }
  std::uint32_t take(std::uint32_t below) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4 && at_ < size_; ++i) value = value << 8 | data_[at_++];
    return below == 0 ? value : value % below;
  }
  std::uint8_t pattern(std::size_t index) const { return size_ == 0 ? 0 : data_[index % size_]; }
  // The sound: each byte of the pattern as a level from -1 to 1, sample
  // by sample; filled a run at a time (a second of sound is many samples).
  float level(std::size_t sample) const { return size_ == 0 ? -1.0f : levels_[sample % size_]; }
  void sound(std::size_t first, float* out, std::size_t count) const {
    if (size_ == 0) {
      std::fill_n(out, count, -1.0f);
      return;
    }
    for (std::size_t at = first % size_; count > 0; at = 0) {
      const std::size_t run = std::min(size_ - at, count);
      out = std::copy_n(levels_.begin() + static_cast<std::ptrdiff_t>(at), run, out);
      count -= run;
    }
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  std::vector<float> levels_;
};

struct Export {
  std::int32_t failVideo = 0;  // bit per frame: its render fails
  std::int32_t failAudio = 0;
  std::int32_t cancelAt = -1;
  const Choices* choices = nullptr;
  Plugin::OutputFile* file = nullptr;
  std::map<std::int32_t, std::shared_ptr<Media::ImageBuffer>> frames;  // as drawn, by frame
  // The sound made, left = right, by frame: its first sample and count.
  std::map<std::int32_t, std::pair<std::int64_t, std::int64_t>> sound;
};

// Lives as long as the process, as the render service does in the program:
// a cache worker may still be inside a load (its flush) when save() has
// returned.
class PatternRender final : public Plugin::OutputRender {
 public:
  void start(Export& run) { run_ = &run; }
  void requestFrame(std::int32_t frame, std::uint32_t format, bool, ImageDone done, Stopped) override {
    // A cancel while the frame is made gives its render up.
    if (frame == run_->cancelAt) {
      run_->file->cancel = true;
      return;
    }
    if ((run_->failVideo >> (frame & 31) & 1) != 0) return;
    const auto width = static_cast<std::uint32_t>(run_->file->width);
    const auto height = static_cast<std::uint32_t>(run_->file->height);
    auto image = Media::createImageBuffer(format, width, height);
    const std::size_t rowBytes = std::size_t{width} * Media::imageBytesPerPixel(format);
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::size_t x = 0; x < rowBytes; ++x)
        image->row(y)[x] = static_cast<std::uint8_t>(run_->choices->pattern(x * 7 + y * 13) + frame);
    run_->frames[frame] = image;
    done(image);
  }
  void requestAudio(std::int32_t frame, AudioDone done, Stopped) override {
    if ((run_->failAudio >> (frame & 31) & 1) != 0) return;
    const Plugin::OutputFile& file = *run_->file;
    const std::int64_t first = Plugin::frameToSample(frame, file.audioRate, file.rate, file.scale);
    const std::int64_t count = Plugin::frameToSample(frame + 1, file.audioRate, file.rate, file.scale) - first;
    Media::AudioBuffer samples;
    samples.resize(static_cast<std::uint32_t>(count), 2);
    run_->sound[frame] = {first, count};
    if (count > 0) {
      run_->choices->sound(static_cast<std::size_t>(first), samples.getChannel(0), static_cast<std::size_t>(count));
      std::copy_n(samples.getChannel(0), count, samples.getChannel(1));
    }
    done(samples);
  }
  void flushVideo() override {}
  void flushAudio() override {}

 private:
  Export* run_ = nullptr;
};

// The frame as stored: the bytes of each pixel the format keeps.
bool sameFrame(const Media::ImageBuffer& drawn, const Media::ImageBuffer& read) {
  if (read.width != drawn.width || read.height != drawn.height || read.format != drawn.format) return false;
  const std::uint32_t bytes = Media::imageBytesPerPixel(drawn.format);
  for (std::uint32_t y = 0; y < drawn.height; ++y)
    for (std::uint32_t x = 0; x < drawn.width * bytes; ++x) {
      if (drawn.format == Media::kImageBgrx8 && x % 4 == 3) continue;
      if (read.row(y)[x] != drawn.row(y)[x]) return false;
    }
  return true;
}

void checkReadBack(const Export& run, const std::wstring& path, std::uint32_t audioTag) {
  static Plugin::AviFileReader reader;
  const std::shared_ptr<Plugin::InputFile> file = reader.createInputFile(path, 0);
  std::vector<std::shared_ptr<Media::ImageBuffer>> written;
  for (const auto& [frame, image] : run.frames) written.push_back(image);
  std::int64_t heard = 0;
  for (const auto& [frame, samples] : run.sound) heard += std::max<std::int64_t>(samples.second, 0);
  // Failed renders leave gaps; a file of nothing but gaps has no stream to read.
  if (!file && (!written.empty() || heard != 0)) std::abort();  // the saver wrote what our reader refuses
  if (!file) return;
  if (file->frameCount != static_cast<std::int32_t>(written.size())) std::abort();
  for (std::size_t i = 0; i < written.size(); ++i) {
    const auto read = file->readVideo(static_cast<std::int32_t>(i));
    if (!read || !sameFrame(*written[i], *read)) std::abort();  // a frame does not read back as drawn
  }
  if (file->audioSampleCount != heard) std::abort();
  if (heard == 0 || file->samplingRate <= 0) return;
  const auto block = file->readAudio(0);
  if (!block) std::abort();
  const float step = audioTag == 3 ? 0 : 1.0f / 16384;
  // The file's sound is that of the frames rendered, one after another.
  const std::int64_t count = std::min<std::int64_t>(heard, block->getSamples());
  std::int64_t i = 0;
  for (auto made = run.sound.begin(); i < count; ++made) {
    const auto [first, samples] = made->second;
    for (std::int64_t j = 0; j < samples && i < count; ++j, ++i) {
      const float expected = run.choices->level(static_cast<std::size_t>(first + j));
      if (std::fabs(block->getChannel(0)[i] - expected) > step) std::abort();  // the sound changed
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzz::Services& services = Fuzz::Services::get();
  static const bool ready = [] {
    System::acquire<Plugin::OutputService>();  // kept until the process ends
    return true;
  }();
  (void)ready;
  Choices choices(data, size);
  Edit::Scene& scene = *services.edit().getCurrentScene();
  scene.width = 1 + static_cast<std::int32_t>(choices.take(24));
  scene.height = 1 + static_cast<std::int32_t>(choices.take(24));
  // From 1 to 120 frames per second, whole or of 1001 (a frame's sound
  // stays within two seconds).
  scene.rate = 1 + static_cast<std::int32_t>(choices.take(120));
  scene.scale = choices.take(2) != 0 ? 1001 : 1;
  scene.rate *= scene.scale == 1 ? 1 : 1000;
  const std::int32_t rates[] = {8000, 11025, 44100, 48000, 96000, 1};
  scene.audioRate = rates[choices.take(6)];
  scene.lastFrame = static_cast<std::int32_t>(choices.take(12));
  const bool selected = choices.take(2) != 0;
  scene.selectStartFrame = selected ? static_cast<std::int32_t>(choices.take(12)) : -1;
  scene.selectEndFrame = selected ? static_cast<std::int32_t>(choices.take(12)) : -1;

  auto& saver = dynamic_cast<Plugin::AviFileSave&>(*Plugin::OutputService::Get()->getPlugins().at(0));
  const wchar_t* videoTypes[] = {L"RGB24bit", L"RGBA32bit", L"YUY2", L"RGBA64bit(PA64)", L"RGBA64bit(HF64)"};
  saver.videoType = videoTypes[choices.take(5)];
  saver.audioType = choices.take(2) != 0 ? L"PCM(float)32bit" : L"PCM16bit";
  const std::wstring path = Fuzz::Installation::get().path("export.avi");
  Plugin::AviFileSaveFile file(saver, path);
  const std::uint32_t limit = choices.take(4);
  if (limit != 0) file.riffLimit = choices.take(1 << (8 + 3 * limit));

  Export run;
  run.failVideo = static_cast<std::int32_t>(choices.take(0));
  run.failAudio = static_cast<std::int32_t>(choices.take(0));
  run.cancelAt = choices.take(3) == 0 ? static_cast<std::int32_t>(choices.take(12)) : -1;
  run.choices = &choices;
  run.file = &file;
  static PatternRender render;
  static System::Installer installed(Plugin::neighbours().outputRender, &render);
  render.start(run);
  bool saved = false;
  try {
    saved = file.save();
  } catch (const std::exception&) {
  }
  if (saved) checkReadBack(run, path, file.audioTag);
  Fuzz::Installation::takeErrorCount();
  return 0;
}

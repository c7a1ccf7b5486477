#include "output_fixture.h"

#include <sstream>
#include <thread>

#include "media/gpu_image.h"
#include "system/text.h"

namespace OutputTesting {
namespace {

using TestSupport::builtinRow;

constexpr Effect::BuiltinEffect kEffects[] = {
    builtinRow<Effect::MovieLoad>(),   builtinRow<Effect::AudioLoad>(),   builtinRow<Effect::VideoOutput>(),
    builtinRow<Effect::AudioOutput>(), builtinRow<Effect::MovieOutput>(), builtinRow<Effect::ImageLoad>(),
    builtinRow<Effect::BasicExpand>(),
};
std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

template <typename R>
R wait(std::future<R>& result) {
  if (result.wait_for(kBound) != std::future_status::ready) throw std::runtime_error("no result");
  return result.get();
}

}  // namespace

TestSupport::TempDir* OutputTest::media_ = nullptr;
std::wstring OutputTest::movie_;
std::wstring OutputTest::tone_;

void OutputTest::SetUpTestSuite() {
  MediaGpuTest::SetUpTestSuite();
  media_ = new TestSupport::TempDir();
  const auto moviePath = media_->path() / "count.avi";
  const auto tonePath = media_->path() / "tone.wav";
  TestSupport::runFfmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48:r=30:d=40,format=rgb24,geq=r='20*N':g='g(X,Y)':b='b(X,Y)'",
                          "-c:v", "rawvideo", "-pix_fmt", "bgr24", moviePath.string()});
  TestSupport::runFfmpeg({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*441*t)|0.25*sin(2*PI*300*t):s=48000:d=40",
                          "-c:a", "pcm_f32le", tonePath.string()});
  movie_ = moviePath.wstring();
  tone_ = tonePath.wstring();
}

void OutputTest::TearDownTestSuite() {
  delete media_;
  media_ = nullptr;
  MediaGpuTest::TearDownTestSuite();
}

void OutputTest::SetUp() {
  bound_ = Platform::UiThread::bind();
  ASSERT_TRUE(bound_);
  folders_.emplace();
  installed_.install(Plugin::neighbours().outputUi, static_cast<Plugin::OutputUi*>(&ui_));
  services_.emplace(&effects);
  trust_.emplace();
  input_.emplace();
  output_.emplace();
  caches_.emplace();
  render_.emplace();
}

void OutputTest::TearDown() {
  render_.reset();
  caches_.reset();
  output_.reset();
  input_.reset();
  trust_.reset();
  services_.reset();
  installed_.remove();
  folders_.reset();
  if (bound_) Platform::UiThread::unbind();
  for (const auto& entry : log_.ofType("ERROR"))
    if (entry.tag == "Worker::WorkerThread::processTask") ADD_FAILURE() << entry.message;
  MediaGpuTest::TearDown();
}

void OutputTest::makeScene(std::int32_t frames, std::int32_t width, std::int32_t height) {
  Edit::UpdateSection section = edit().beginUpdate();
  section.layersChanged = 1;
  Edit::Scene& scene = section.getScene();
  scene.clearAll();
  scene.width = width;
  scene.height = height;
  scene.rate = 30, scene.scale = 1, scene.audioRate = 48000;
  auto movie = scene.createObject(Effect::MovieLoad::kName, 0, 0, frames - 1);
  dynamic_cast<Effect::MovieLoad&>(*movie->effects.at(0)).file.path = movie_;
  auto tone = scene.createObject(Effect::AudioLoad::kName, 1, 0, frames - 1);
  dynamic_cast<Effect::AudioLoad&>(*tone->effects.at(0)).file.path = tone_;
}

bool OutputTest::runUntilEnded() {
  const auto end = std::chrono::steady_clock::now() + kBound;
  while (output().getRunningOutput()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Platform::UiThread::dispatchSent();
    Platform::UiThread::dispatchPosted();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::vector<std::wstring> OutputTest::errorBoxes() const {
  const std::string mark = "show error dialog.\n";
  std::vector<std::wstring> boxes;
  for (const auto& entry : log_.ofType("ERROR"))
    if (entry.message.rfind(mark, 0) == 0) boxes.push_back(System::toWide(entry.message.substr(mark.size())));
  return boxes;
}

void OutputTest::exportTo(std::int32_t index, const std::filesystem::path& path) {
  ui_.savePaths = {path.wstring()};
  output().outputFile(index);
  ASSERT_TRUE(runUntilEnded());
}

std::shared_ptr<Media::ImageBuffer> OutputTest::renderedFrame(std::int32_t frame, std::uint32_t format) {
  auto done = std::make_shared<std::promise<std::shared_ptr<Media::ImageBuffer>>>();
  auto result = done->get_future();
  Render::RenderService::Get()->requestFrame(
      frame, format, true, [done](std::shared_ptr<Media::ImageBuffer> image) { done->set_value(image); }, nullptr);
  return wait(result);
}

std::vector<float> OutputTest::renderedLeft(std::int32_t frame) {
  auto done = std::make_shared<std::promise<std::vector<float>>>();
  auto result = done->get_future();
  Render::RenderService::Get()->requestAudio(
      frame,
      [done](const Media::AudioBuffer& samples) {
        const float* left = samples.getChannel(0);
        done->set_value(std::vector<float>(left, left + samples.getSamples()));
      },
      nullptr);
  return wait(result);
}

std::string ffmpegFrame(const std::filesystem::path& file, std::int32_t n, const char* pixelFormat,
                        const std::filesystem::path& scratch) {
  TestSupport::runFfmpeg({"-i", file.string(), "-vf", "select=eq(n\\," + std::to_string(n) + ")", "-frames:v", "1",
                          "-f", "rawvideo", "-pix_fmt", pixelFormat, scratch.string()});
  return TestSupport::readFile(scratch);
}

std::string probe(const std::filesystem::path& file, const char* stream, const char* key) {
  std::string text = TestSupport::runFfprobe({"-count_frames", "-select_streams", stream, "-show_entries",
                                              std::string("stream=") + key, "-of", "default=nw=1:nk=1", file.string()});
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace OutputTesting

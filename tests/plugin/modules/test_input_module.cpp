// An input plugin module for the tests. What a file does depends on words in
// its path: "tracks3" has three video and two audio tracks, "badtrack"
// answers a track selection with another index, "pal8" reports a palettised
// picture, "mp3" a compressed sound, "crash" faults while reading a frame,
// "time" converts times to frames itself, "null" cannot be opened.
// Frames are 8 × 4 24-bit RGB: each pixel B = frame, G = video track, R = 7.
// Audio is 16-bit mono at 8000 Hz whose sample n has the value n.
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/module/input_plugin.h"
#include "support/faults.h"

namespace {

struct File {
  std::u16string path;
  int videoTrack = 0;
  int audioTrack = 0;
  BITMAPINFOHEADER bitmap{};
  WAVEFORMATEX wave{};
};

bool has(const File* file, const char16_t* word) { return file->path.find(word) != std::u16string::npos; }

std::atomic<int> g_running{0};
std::atomic<int> g_mostRunning{0};
std::atomic<int> g_configCalls{0};
std::atomic<int> g_opened{0};

INPUT_HANDLE openFile(const char16_t* path) {
  auto* file = new File{path};
  if (has(file, u"null")) {
    delete file;
    return nullptr;
  }
  ++g_opened;
  return file;
}

bool closeFile(INPUT_HANDLE handle) {
  delete static_cast<File*>(handle);
  --g_opened;
  return true;
}

bool infoGet(INPUT_HANDLE handle, INPUT_INFO* info) {
  auto* file = static_cast<File*>(handle);
  info->flag = 1 | 2 | (has(file, u"time") ? 0x10 : 0);
  info->rate = 30;
  info->scale = 1;
  info->n = 10;
  file->bitmap.biSize = 40;
  file->bitmap.biWidth = 8;
  file->bitmap.biHeight = 4;
  file->bitmap.biPlanes = 1;
  file->bitmap.biBitCount = has(file, u"pal8") ? 8 : 24;
  info->format = &file->bitmap;
  info->format_size = sizeof(BITMAPINFOHEADER);
  file->wave.wFormatTag = has(file, u"mp3") ? 0x55 : 1;
  file->wave.nChannels = 1;
  file->wave.nSamplesPerSec = 8000;
  file->wave.nAvgBytesPerSec = 16000;
  file->wave.nBlockAlign = 2;
  file->wave.wBitsPerSample = 16;
  info->audio_n = 16000;
  info->audio_format = &file->wave;
  info->audio_format_size = sizeof(WAVEFORMATEX);
  return true;
}

// Counts the reads running at once; a "slow" read waits for a second read
// to join it: in the module whose table lets reads meet, until one does
// (the bound only stops a hang); in the others, which must never see one,
// a while, the chance a host that fails to keep reads apart would take.
#ifdef TEST_MODULE_CONCURRENT
constexpr auto kJoinWait = std::chrono::seconds(60);
#else
constexpr auto kJoinWait = std::chrono::milliseconds(300);
#endif

void enter(const File* file) {
  const int now = ++g_running;
  int most = g_mostRunning.load();
  while (now > most && !g_mostRunning.compare_exchange_weak(most, now)) {
  }
  if (!has(file, u"slow")) return;
  const auto until = std::chrono::steady_clock::now() + kJoinWait;
  while (g_mostRunning.load() < 2 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::int32_t readVideo(INPUT_HANDLE handle, std::int32_t frame, void* buffer) {
  auto* file = static_cast<File*>(handle);
  enter(file);
  if (has(file, u"crash")) TestSupport::readNowhere();
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  for (int i = 0; i < 8 * 4; ++i) {
    bytes[i * 3] = static_cast<std::uint8_t>(frame);
    bytes[i * 3 + 1] = static_cast<std::uint8_t>(file->videoTrack);
    bytes[i * 3 + 2] = 7;
  }
  --g_running;
  return 8 * 4 * 3;
}

std::int32_t readAudio(INPUT_HANDLE handle, std::int32_t start, std::int32_t length, void* buffer) {
  enter(static_cast<File*>(handle));
  auto* samples = static_cast<std::int16_t*>(buffer);
  // The sound ends at sample 12000; what is not written stays silent.
  std::int32_t written = 0;
  for (std::int32_t i = 0; i < length && start + i < 12000; ++i, ++written) {
    samples[i] = static_cast<std::int16_t>(start + i);
  }
  --g_running;
  return written;
}

bool config(void*, void*) {
  ++g_configCalls;
  return true;
}

std::int32_t setTrack(INPUT_HANDLE handle, std::int32_t type, std::int32_t index) {
  auto* file = static_cast<File*>(handle);
  const bool three = has(file, u"tracks3");
  if (index < 0) return three ? (type == 0 ? 3 : 2) : 1;
  if (has(file, u"badtrack")) return index + 1;
  (type == 0 ? file->videoTrack : file->audioTrack) = index;
  return index;
}

std::int32_t timeToFrame(INPUT_HANDLE, double time) { return static_cast<std::int32_t>(time * 1000) + 777; }

#ifdef TEST_MODULE_CONCURRENT
#define TEST_MODULE_FLAGS (1 | 2 | 0x10)
#define TEST_MODULE_NAME u"Concurrent Reader"
#else
#define TEST_MODULE_FLAGS (1 | 2 | 0x20)
#define TEST_MODULE_NAME u"Test Reader"
#endif

[[maybe_unused]] INPUT_PLUGIN_TABLE g_table = {
    TEST_MODULE_FLAGS, TEST_MODULE_NAME, u"Test (*.tst)\0*.tst;*.tst2\0", u"test module 1.0",
    &openFile,         &closeFile,       &infoGet,                       &readVideo,
    &readAudio,        &config,          &setTrack,                      &timeToFrame,
};

}  // namespace

#ifndef TEST_MODULE_NO_EXPORT
extern "C" __attribute__((visibility("default"))) INPUT_PLUGIN_TABLE* GetInputPluginTable() {
#ifdef TEST_MODULE_BAD_TABLE
  return reinterpret_cast<INPUT_PLUGIN_TABLE*>(16);
#else
  return &g_table;
#endif
}
#endif

extern "C" __attribute__((visibility("default"))) int TestMostRunning() { return g_mostRunning.load(); }
extern "C" __attribute__((visibility("default"))) int TestConfigCalls() { return g_configCalls.load(); }
extern "C" __attribute__((visibility("default"))) int TestOpenHandles() { return g_opened.load(); }

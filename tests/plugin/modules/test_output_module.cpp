// An output plugin module for the tests. Its export pulls every frame (24-bit
// RGB) and every sample (16-bit, in pieces of 1000) through the callbacks,
// reports its progress, asks for a look-ahead of 8, and writes what it
// received into the save file as lines of text: "frame <i> <size> <hash>",
// "audio <samples> <hash>", then probes: the samples it gets for a request
// past the range end, for a bad format, and the size of a YUY2 frame. A save
// file whose name holds "fail" makes it return false, "crash" makes it
// fault, "abort" makes it stop when the user cancels.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/module/output_plugin.h"
#include "support/faults.h"

namespace {

std::uint64_t fnv(const void* data, std::size_t size, std::uint64_t hash = 0xcbf29ce484222325ull) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
  return hash;
}

std::uint32_t dibSize(std::int32_t width, std::int32_t height, std::int32_t bytesPerPixel) {
  return static_cast<std::uint32_t>(((width * bytesPerPixel + 3) & ~3) * height);
}

int g_configCalls = 0;

bool output(OUTPUT_INFO* info) {
  // On the stack: the fault below skips every destructor, so heap memory
  // held here would leak.
  char path[4096] = {};
  for (std::size_t i = 0; info->savefile[i] != 0 && i + 1 < sizeof(path); ++i) {
    path[i] = static_cast<char>(info->savefile[i]);
  }
  if (std::strstr(path, "fail") != nullptr) return false;
  if (std::strstr(path, "crash") != nullptr) return TestSupport::readNowhere() != 0;
  const bool abortable = std::strstr(path, "abort") != nullptr;
  FILE* out = std::fopen(path, "w");
  if (out == nullptr) return false;
  info->func_set_buffer_size(8, 8);
  for (std::int32_t i = 0; i < info->n; ++i) {
    if (abortable && info->func_is_abort()) break;
    info->func_rest_time_disp(i, info->n);
    const void* frame = info->func_get_video(i, 0);
    const std::uint32_t size = dibSize(info->w, info->h, 3);
    std::fprintf(out, "frame %d %u %llu\n", i, size,
                 static_cast<unsigned long long>(frame != nullptr ? fnv(frame, size) : 0));
  }
  std::int32_t total = 0;
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (;;) {
    std::int32_t read = 0;
    const void* samples = info->func_get_audio(total, 1000, &read, 1);
    if (samples == nullptr || read <= 0) break;
    hash = fnv(samples, static_cast<std::size_t>(read) * 4, hash);
    total += read;
    if (read < 1000) break;
  }
  std::fprintf(out, "audio %d %llu\n", total, static_cast<unsigned long long>(hash));
  std::int32_t beyond = -1;
  info->func_get_audio(info->audio_n - 100, 1000, &beyond, 3);
  std::int32_t badFormat = -1;
  const void* none = info->func_get_audio(0, 100, &badFormat, 2);
  std::fprintf(out, "beyond %d\nbadformat %d %d\n", beyond, badFormat, none == nullptr ? 1 : 0);
  const void* yuy2 = info->func_get_video(1, 0x32595559u);
  std::fprintf(out, "yuy2 %llu\n",
               static_cast<unsigned long long>(yuy2 != nullptr ? fnv(yuy2, dibSize(info->w, info->h, 2)) : 0));
  std::fclose(out);
  return true;
}

bool config(void*, void*) {
  ++g_configCalls;
  return true;
}

const char16_t* configText() { return g_configCalls > 0 ? u"configured" : u"plain"; }

OUTPUT_PLUGIN_TABLE g_table = {
    3, u"Test Writer", u"Test (*.tout)\0*.tout\0", u"test writer 1.0", &output, &config, &configText,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) OUTPUT_PLUGIN_TABLE* GetOutputPluginTable() { return &g_table; }

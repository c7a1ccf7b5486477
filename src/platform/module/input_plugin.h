#pragma once
// The published interface of input plugin modules: shared objects with the
// extension "tvi2" that export "GetInputPluginTable". Fixed-width types keep
// the table and record layouts; texts are NUL-terminated UTF-16.
#include <cstddef>
#include <cstdint>

#include "platform/codec/formats.h"

using BITMAPINFOHEADER = Platform::Codec::BitmapHeader;
using WAVEFORMATEX = Platform::Codec::WaveFormat;
using INPUT_HANDLE = void*;

// Filled by func_info_get.
struct INPUT_INFO {
  std::int32_t flag;  // 1 video, 2 audio, 0x10 the module converts times to frames
  std::int32_t rate;
  std::int32_t scale;
  std::int32_t n;  // frames
  BITMAPINFOHEADER* format;
  std::int32_t format_size;
  std::int32_t audio_n;  // samples
  WAVEFORMATEX* audio_format;
  std::int32_t audio_format_size;
};

struct INPUT_PLUGIN_TABLE {
  // 1 video, 2 audio, 0x10 calls need no serialisation, 0x20 track selection
  std::int32_t flag;
  const char16_t* name;
  // Display text and pattern pairs, each NUL-terminated, ending with an empty text.
  const char16_t* filefilter;
  const char16_t* information;
  INPUT_HANDLE (*func_open)(const char16_t* file);
  bool (*func_close)(INPUT_HANDLE ih);
  bool (*func_info_get)(INPUT_HANDLE ih, INPUT_INFO* iip);
  // Writes one frame in the layout of the bitmap header it reported.
  std::int32_t (*func_read_video)(INPUT_HANDLE ih, std::int32_t frame, void* buf);
  std::int32_t (*func_read_audio)(INPUT_HANDLE ih, std::int32_t start, std::int32_t length, void* buf);
  bool (*func_config)(void* hwnd, void* dll_hinst);
  // type 0 video, 1 audio; index -1 asks for the number of tracks.
  std::int32_t (*func_set_track)(INPUT_HANDLE ih, std::int32_t type, std::int32_t index);
  std::int32_t (*func_time_to_frame)(INPUT_HANDLE ih, double time);
};

static_assert(sizeof(INPUT_INFO) == 48);
static_assert(offsetof(INPUT_INFO, format) == 16 && offsetof(INPUT_INFO, audio_n) == 28 &&
              offsetof(INPUT_INFO, audio_format) == 32 && offsetof(INPUT_INFO, audio_format_size) == 40);
static_assert(sizeof(INPUT_PLUGIN_TABLE) == 96);
static_assert(offsetof(INPUT_PLUGIN_TABLE, func_open) == 32 && offsetof(INPUT_PLUGIN_TABLE, func_read_video) == 56 &&
              offsetof(INPUT_PLUGIN_TABLE, func_time_to_frame) == 88);

// The module's one export.
using GetInputPluginTableFunction = INPUT_PLUGIN_TABLE* (*)();
constexpr const char* kGetInputPluginTable = "GetInputPluginTable";

#pragma once
// The published interface of output plugin modules: shared objects with
// the extension "tvo2" that export "GetOutputPluginTable". The module's
// func_output performs a whole export, pulling frames and sound through the
// callbacks of the OUTPUT_INFO it is given. Fixed-width types keep the table
// and record layouts; texts are NUL-terminated UTF-16.
#include <cstddef>
#include <cstdint>

// Given to func_output.
struct OUTPUT_INFO {
  std::int32_t flag;  // 1 video, 2 audio
  std::int32_t w;
  std::int32_t h;
  std::int32_t rate;
  std::int32_t scale;
  std::int32_t n;  // frames
  std::int32_t audio_rate;
  std::int32_t audio_ch;
  std::int32_t audio_n;  // samples
  const char16_t* savefile;
  // Frame n of the output in the format (0 24-bit RGB rows bottom-up, or
  // the FOURCC "YUY2", "PA64", "HF64", "YC48"), rows padded to 4 bytes; the
  // data stays valid until the next call.
  void* (*func_get_video)(std::int32_t frame, std::uint32_t format);
  // Up to length interleaved stereo samples from start on, format 1 (16-bit
  // PCM) or 3 (float); *readed receives the samples delivered.
  void* (*func_get_audio)(std::int32_t start, std::int32_t length, std::int32_t* readed, std::uint32_t format);
  bool (*func_is_abort)();
  void (*func_rest_time_disp)(std::int32_t now, std::int32_t total);
  // Frames and audio frames the system renders ahead.
  void (*func_set_buffer_size)(std::int32_t video_size, std::int32_t audio_size);
};

struct OUTPUT_PLUGIN_TABLE {
  std::int32_t flag;  // 1 video, 2 audio
  const char16_t* name;
  // Display text and pattern pairs, each NUL-terminated, ending with an empty text.
  const char16_t* filefilter;
  const char16_t* information;
  bool (*func_output)(OUTPUT_INFO* oip);
  bool (*func_config)(void* hwnd, void* dll_hinst);
  const char16_t* (*func_get_config_text)();
};

static_assert(sizeof(OUTPUT_INFO) == 88);
static_assert(offsetof(OUTPUT_INFO, audio_n) == 32 && offsetof(OUTPUT_INFO, savefile) == 40 &&
              offsetof(OUTPUT_INFO, func_get_video) == 48 && offsetof(OUTPUT_INFO, func_set_buffer_size) == 80);
static_assert(sizeof(OUTPUT_PLUGIN_TABLE) == 56);
static_assert(offsetof(OUTPUT_PLUGIN_TABLE, name) == 8 && offsetof(OUTPUT_PLUGIN_TABLE, func_output) == 32 &&
              offsetof(OUTPUT_PLUGIN_TABLE, func_get_config_text) == 48);

// The module's one export.
using GetOutputPluginTableFunction = OUTPUT_PLUGIN_TABLE* (*)();
constexpr const char* kGetOutputPluginTable = "GetOutputPluginTable";

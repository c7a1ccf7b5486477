#include "media_files.h"

#include <algorithm>

namespace PluginTest {

std::size_t Bytes::begin(const char* code) {
  const std::size_t at = data.size();
  fourcc(code);
  u32(0);
  return at;
}

std::size_t Bytes::beginList(const char* kind, const char* type) {
  const std::size_t at = begin(kind);
  fourcc(type);
  return at;
}

void Bytes::end(std::size_t at) {
  patch32(at + 4, static_cast<std::uint32_t>(data.size() - at - 8));
  if ((data.size() - at) % 2 != 0) u8(0);
}

void Bytes::patch32(std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>(v >> (8 * i));
}

namespace {

std::string streamId(std::size_t n, const std::string& suffix) {
  std::string id;
  id += static_cast<char>('0' + n / 10);
  id += static_cast<char>('0' + n % 10);
  return id + suffix;
}

std::string suffixOf(const AviStream& stream, const Chunk& chunk) {
  if (!stream.suffix.empty()) return stream.suffix;
  if (!stream.video) return "wb";
  return stream.handler.empty() && chunk.key ? "db" : "dc";
}

std::uint32_t fourccValue(const std::string& code) {
  if (code.empty()) return 0;
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(code[i]);
  return v;
}

struct Written {
  std::size_t stream;
  std::size_t header;  // chunk header position
  std::size_t size;
  bool key;
  std::string id;
};

}  // namespace

std::string buildAvi(const std::vector<AviStream>& streams, const AviOptions& options) {
  const bool odml = options.index == AviIndex::OpenDml;
  std::size_t most = 0;
  for (const AviStream& s : streams) most = std::max(most, s.chunks.size());
  const std::size_t perRiff = odml ? std::max<std::size_t>(1, options.chunksPerRiff) : std::max<std::size_t>(1, most);
  const std::size_t riffs = std::max<std::size_t>(1, (most + perRiff - 1) / perRiff);

  Bytes b;
  const std::size_t riff = b.beginList("RIFF", "AVI ");
  const std::size_t hdrl = b.beginList("LIST", "hdrl");
  const std::size_t avih = b.begin("avih");
  b.u32(33333), b.u32(0), b.u32(0), b.u32(0x10), b.u32(static_cast<std::uint32_t>(most)), b.u32(0);
  b.u32(static_cast<std::uint32_t>(streams.size())), b.u32(0), b.u32(0), b.u32(0);
  for (int i = 0; i < 4; ++i) b.u32(0);
  b.end(avih);
  // Positions of each stream's super index entries, patched at the end.
  std::vector<std::size_t> superEntries(streams.size());
  for (std::size_t n = 0; n < streams.size(); ++n) {
    const AviStream& s = streams[n];
    const std::size_t strl = b.beginList("LIST", "strl");
    const std::size_t strh = b.begin("strh");
    b.fourcc(s.video ? "vids" : "auds");
    b.u32(fourccValue(s.handler)), b.u32(0), b.u16(0), b.u16(0), b.u32(0);
    b.u32(s.scale), b.u32(s.rate), b.u32(0);
    b.u32(s.length != 0 ? s.length : static_cast<std::uint32_t>(s.chunks.size()));
    b.u32(0), b.u32(0xFFFFFFFF), b.u32(s.sampleSize);
    b.u16(0), b.u16(0), b.u16(0), b.u16(0);
    b.end(strh);
    const std::size_t strf = b.begin("strf");
    b.raw(s.format);
    b.end(strf);
    if (odml) {
      const std::size_t indx = b.begin("indx");
      const std::size_t listed = riffs * std::max<std::size_t>(1, options.superIndexRepeat);
      b.u16(4), b.u8(0), b.u8(0), b.u32(static_cast<std::uint32_t>(listed));
      b.fourcc(streamId(n, s.video ? "dc" : "wb").c_str());
      b.u32(0), b.u32(0), b.u32(0);
      superEntries[n] = b.size();
      for (std::size_t r = 0; r < listed; ++r) b.u64(0), b.u32(0), b.u32(0);
      b.end(indx);
    }
    b.end(strl);
  }
  if (odml) {
    const std::size_t list = b.beginList("LIST", "odml");
    const std::size_t dmlh = b.begin("dmlh");
    b.u32(static_cast<std::uint32_t>(most));
    b.end(dmlh);
    b.end(list);
  }
  b.end(hdrl);

  std::vector<Written> written;
  std::size_t firstMovi = 0;
  for (std::size_t r = 0; r < riffs; ++r) {
    const std::size_t extension = r == 0 ? 0 : b.beginList("RIFF", "AVIX");
    const std::size_t movi = b.beginList("LIST", "movi");
    if (r == 0) firstMovi = movi;
    std::vector<std::vector<Written>> perStream(streams.size());
    for (std::size_t i = r * perRiff; i < std::min(most, (r + 1) * perRiff); ++i) {
      for (std::size_t n = 0; n < streams.size(); ++n) {
        if (i >= streams[n].chunks.size()) continue;
        const Chunk& chunk = streams[n].chunks[i];
        const std::string id = streamId(n, suffixOf(streams[n], chunk));
        const std::size_t at = b.begin(id.c_str());
        b.raw(chunk.data);
        b.end(at);
        written.push_back({n, at, chunk.data.size(), chunk.key, id});
        perStream[n].push_back(written.back());
      }
    }
    if (odml) {
      for (std::size_t n = 0; n < streams.size(); ++n) {
        const std::string name = streamId(n, "");
        const std::size_t ix = b.begin(("ix" + name).c_str());
        const std::uint64_t base = movi;
        b.u16(2), b.u8(0), b.u8(1), b.u32(static_cast<std::uint32_t>(perStream[n].size()));
        b.fourcc(streamId(n, streams[n].video ? "dc" : "wb").c_str());
        b.u64(base), b.u32(0);
        for (const Written& w : perStream[n]) {
          b.u32(static_cast<std::uint32_t>(w.header + 8 - base));
          b.u32(static_cast<std::uint32_t>(w.size) | (w.key ? 0u : 0x80000000u));
        }
        b.end(ix);
        for (std::size_t k = 0; k < std::max<std::size_t>(1, options.superIndexRepeat); ++k) {
          const std::size_t entry = superEntries[n] + (k * riffs + r) * 16;
          for (int i = 0; i < 8; ++i) b.data[entry + i] = static_cast<char>(static_cast<std::uint64_t>(ix) >> (8 * i));
          b.patch32(entry + 8, static_cast<std::uint32_t>(b.size() - ix - 8));
        }
      }
    }
    b.end(movi);
    if (r == 0 && (options.index == AviIndex::Relative || options.index == AviIndex::Absolute)) {
      const std::size_t idx1 = b.begin("idx1");
      for (const Written& w : written) {
        b.fourcc(w.id.c_str());
        b.u32(w.key ? 0x10 : 0);
        b.u32(static_cast<std::uint32_t>(options.index == AviIndex::Relative ? w.header - (firstMovi + 8) : w.header));
        b.u32(static_cast<std::uint32_t>(w.size));
      }
      b.end(idx1);
    }
    if (r > 0) b.end(extension);
    if (r == 0) b.end(riff);
  }
  return b.data;
}

std::string bitmapHeader(std::int32_t width, std::int32_t height, std::uint16_t bits, const std::string& compression,
                         std::uint32_t imageSize, const std::string& extra) {
  Bytes b;
  b.u32(40), b.u32(static_cast<std::uint32_t>(width)), b.u32(static_cast<std::uint32_t>(height));
  b.u16(1), b.u16(bits), b.u32(fourccValue(compression)), b.u32(imageSize);
  b.u32(0), b.u32(0), b.u32(0), b.u32(0);
  b.raw(extra);
  return b.data;
}

std::string waveFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                       std::uint32_t avgBytes, std::uint16_t blockAlign, const std::string& extra) {
  Bytes b;
  const std::uint16_t align =
      blockAlign != 0 ? blockAlign : static_cast<std::uint16_t>(std::uint32_t{channels} * bits / 8);
  b.u16(tag), b.u16(channels), b.u32(rate), b.u32(avgBytes != 0 ? avgBytes : align * rate), b.u16(align);
  b.u16(bits), b.u16(static_cast<std::uint32_t>(extra.size()));
  b.raw(extra);
  return b.data;
}

std::string waveFormatWithoutRates(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  std::string format = waveFormat(tag, channels, rate, bits);
  format.replace(8, 6, 6, '\0');
  return format;
}

std::string buildWav(const std::string& format, const std::string& data, const WavOptions& options) {
  Bytes b;
  const std::size_t riff = b.beginList("RIFF", "WAVE");
  const auto fmt = [&] {
    const std::size_t at = b.begin("fmt ");
    b.raw(format);
    b.end(at);
  };
  const auto samples = [&] {
    const std::size_t at = b.begin("data");
    b.raw(data);
    b.end(at);
  };
  if (!options.dataBeforeFmt) fmt();
  if (options.listBeforeData) {
    const std::size_t list = b.beginList("LIST", "INFO");
    const std::size_t name = b.begin("INAM");
    b.raw("title");
    b.end(name);
    b.end(list);
  }
  samples();
  if (options.dataBeforeFmt) fmt();
  b.end(riff);
  return b.data;
}

std::string pcm16(const std::vector<std::int16_t>& samples) {
  Bytes b;
  for (std::int16_t s : samples) b.u16(static_cast<std::uint16_t>(s));
  return b.data;
}

std::string buildBmp(std::int32_t width, std::int32_t height, std::uint16_t bits, const std::vector<std::string>& rows,
                     bool topDown) {
  const std::size_t stride = (static_cast<std::size_t>(width) * bits / 8 + 3) & ~std::size_t{3};
  Bytes b;
  b.fourcc("BM\0\0");
  b.data.resize(2);
  b.u32(static_cast<std::uint32_t>(54 + stride * height)), b.u16(0), b.u16(0), b.u32(54);
  b.raw(bitmapHeader(width, topDown ? -height : height, bits, "", static_cast<std::uint32_t>(stride * height)));
  for (std::int32_t y = 0; y < height; ++y) {
    std::string row = rows[static_cast<std::size_t>(topDown ? y : height - 1 - y)];
    row.resize(stride, '\0');
    b.raw(row);
  }
  return b.data;
}

std::string buildTga(std::uint16_t width, std::uint16_t height, std::uint8_t bits, std::uint8_t descriptor,
                     const std::vector<std::string>& storedRows, std::uint8_t imageType, const std::string& id) {
  Bytes b;
  b.u8(static_cast<std::uint32_t>(id.size())), b.u8(0), b.u8(imageType);
  b.u16(0), b.u16(0), b.u8(0);
  b.u16(0), b.u16(0), b.u16(width), b.u16(height), b.u8(bits), b.u8(descriptor);
  b.raw(id);
  for (const std::string& row : storedRows) b.raw(row);
  return b.data;
}

std::vector<std::string> patternRows(std::int32_t width, std::int32_t height, std::int32_t frame, int bytesPerPixel) {
  std::vector<std::string> rows;
  for (std::int32_t y = 0; y < height; ++y) {
    std::string row;
    for (std::int32_t x = 0; x < width; ++x) {
      row.push_back(static_cast<char>(x * 16 + frame));
      row.push_back(static_cast<char>(y * 16 + frame));
      row.push_back(static_cast<char>((x + y) * 8 + frame * 3));
      if (bytesPerPixel == 4) row.push_back(static_cast<char>(200 + x + y));
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace PluginTest

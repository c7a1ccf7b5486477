// Loading and saving ini documents. Loading grows linearly with size and
// stays close to a plain read of the same file: its peers read the file
// whole (BM_IniPlainRead) and line by line (BM_IniLineRead).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/memory.h"
#include "system/file.h"
#include "system/ini_file.h"

namespace {

// The heap policy the program sets at start-up.
[[maybe_unused]] const bool kHeapPolicy = (Platform::keepFreedMemory(), true);

// A temporary folder for the run, removed at exit.
struct Folder {
  Folder() : path(std::filesystem::temp_directory_path() / ("tavren-bench-ini-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(path);
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

// A document of `sections` sections with ten keys each, written once.
std::filesystem::path documentFile(int sections) {
  static Folder folder;
  const auto file = folder.path / ("doc" + std::to_string(sections) + ".ini");
  if (!std::filesystem::exists(file)) {
    std::ofstream out(file, std::ios::binary);
    for (int s = 0; s < sections; ++s) {
      out << "[Object." << s << "]\r\n";
      for (int k = 0; k < 10; ++k) out << "key" << k << "=" << s * 10 + k << ",0.500000,text\r\n";
    }
  }
  return file;
}

void BM_IniLoad(benchmark::State& state) {
  const int sections = static_cast<int>(state.range(0));
  const std::wstring path = documentFile(sections).wstring();
  for (auto _ : state) {
    System::IniFile document;
    document.loadFile(path);
    benchmark::DoNotOptimize(document.hasSection("Object.0"));
  }
  state.SetComplexityN(sections);
  state.SetItemsProcessed(state.iterations() * sections * 11);
}
BENCHMARK(BM_IniLoad)->RangeMultiplier(4)->Range(625, 10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The peer: the same file read whole into memory, as loading reads it.
void BM_IniPlainRead(benchmark::State& state) {
  const int sections = static_cast<int>(state.range(0));
  const std::wstring path = documentFile(sections).wstring();
  for (auto _ : state) {
    std::string bytes;
    benchmark::DoNotOptimize(System::readFileBytes(path, bytes));
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetItemsProcessed(state.iterations() * sections * 11);
}
BENCHMARK(BM_IniPlainRead)->RangeMultiplier(4)->Range(625, 10000)->Unit(benchmark::kMillisecond);

void BM_IniLineRead(benchmark::State& state) {
  const int sections = static_cast<int>(state.range(0));
  const auto path = documentFile(sections);
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::size_t bytes = 0;
    while (std::getline(in, line)) bytes += line.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * sections * 11);
}
BENCHMARK(BM_IniLineRead)->RangeMultiplier(4)->Range(625, 10000)->Unit(benchmark::kMillisecond);

void BM_IniSave(benchmark::State& state) {
  const int sections = static_cast<int>(state.range(0));
  System::IniFile document;
  document.loadFile(documentFile(sections).wstring());
  const std::wstring out = (documentFile(sections).parent_path() / "saved.ini").wstring();
  for (auto _ : state) System::IniFile::Save(document, out);
  state.SetComplexityN(sections);
}
BENCHMARK(BM_IniSave)->RangeMultiplier(4)->Range(625, 10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

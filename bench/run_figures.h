#pragma once
// What a benchmark's run in a process of its own writes to its result
// file and the benchmark reads back: "name value" lines, "# text" lines
// said as they come, and "error why" lines, the first of which is the
// run's error.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

// The figures of the file; the error is set (when it is still empty) by
// the file's first error, or when it holds no figures.
inline std::map<std::string, double> readFigures(const std::filesystem::path& result, std::string* error) {
  std::map<std::string, double> figures;
  std::ifstream in(result);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# ", 0) == 0 || line.rfind("error ", 0) == 0) {
      std::fprintf(stderr, "  %s\n", line.c_str() + (line[0] == '#' ? 2 : 0));
      if (line[0] == 'e' && error->empty()) *error = line.substr(6);
      continue;
    }
    std::istringstream fields(line);
    std::string name;
    double value = 0;
    fields >> name >> value;
    figures[name] = value;
  }
  if (figures.empty() && error->empty()) *error = "a run gave no figures";
  return figures;
}

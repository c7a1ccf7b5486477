// The README against what the program ships: the labels it pairs with
// their English are the shipped language file's, the extensions it lists
// are those the built-in readers take, each named once, and the exports it
// says end with a notice are those that do.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "media/image_service.h"
#include "plugin/input_service.h"
#include "program_fixture.h"
#include "support/test_support.h"
#include "system/text.h"
#include "window/tooltip.h"

namespace {

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The README as one line: its sentences wrap anywhere.
std::string readmeText() {
  std::string text = readWhole(TAVREN_README);
  std::replace(text.begin(), text.end(), '\n', ' ');
  return std::regex_replace(text, std::regex(" +"), " ");
}

// Every English text the shipped file gives each Japanese one, whatever
// its table.
std::map<std::string, std::set<std::string>> shippedEnglish() {
  std::map<std::string, std::set<std::string>> english;
  std::istringstream lines(readWhole(std::string(TAVREN_DATA_DIR) + "/Language/English.tvl2"));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t equals = line.find('=');
    if (line.empty() || line[0] == ';' || line[0] == '[' || equals == std::string::npos) continue;
    english[line.substr(0, equals)].insert(line.substr(equals + 1));
  }
  return english;
}

std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  for (std::size_t from = 0;;) {
    const std::size_t at = text.find(separator, from);
    parts.push_back(text.substr(from, at - from));
    if (at == std::string::npos) return parts;
    from = at + separator.size();
  }
}

bool isAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// "ファイル → 終了 (File → Exit)": each label the language file knows is
// followed by its own English, step for step.
TEST(ReadmeTest, EveryLabelItGivesInEnglishIsTheShippedEnglish) {
  const std::map<std::string, std::set<std::string>> english = shippedEnglish();
  const std::string readme = readmeText();
  // A chain of labels without brackets or spaces inside, then its English.
  const std::regex pair(R"(([^ ()（）`*]+(?: → [^ ()（）`*]+)*) \(([^()]+)\))");
  int checked = 0;
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), pair); it != std::sregex_iterator(); ++it) {
    const std::vector<std::string> labels = split((*it)[1].str(), " → ");
    if (isAscii(labels.back())) continue;
    // What follows a comma is a shortcut or a note, not a label.
    const std::vector<std::string> translated = split(split((*it)[2].str(), ", ").front(), " → ");
    if (translated.size() != labels.size()) continue;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const auto known = english.find(labels[i]);
      if (known == english.end()) continue;
      SCOPED_TRACE((*it)[0].str());
      EXPECT_TRUE(known->second.count(translated[i]) == 1) << labels[i] << " is not shipped as " << translated[i];
      ++checked;
    }
  }
  EXPECT_GE(checked, 10) << "the README's pairs were not found";
}

// "What it reads" names each extension once, and those the built-in
// readers take by default.
TEST(ReadmeTest, TheExtensionsItSaysAreReadAreTheReadersOwnEachOnce) {
  const std::string readme = readmeText();
  const std::size_t from = readme.find("## What it reads");
  const std::size_t to = readme.find("Video in AVI", from);
  ASSERT_NE(to, std::string::npos);
  const std::string paragraph = readme.substr(from, to - from);
  std::multiset<std::string> said;
  const std::regex extension(R"(`\.([a-z0-9]+)`)");
  for (auto it = std::sregex_iterator(paragraph.begin(), paragraph.end(), extension); it != std::sregex_iterator(); ++it)
    said.insert((*it)[1].str());

  TestSupport::FolderVariables folders;
  System::ServiceReference<Media::ImageService> images;
  Plugin::InputService service;
  std::set<std::string> read;
  for (const auto& plugin : service.getPlugins())
    for (const std::wstring& ext : plugin->getExtList()) read.insert(System::toUtf8(ext));
  for (const std::string& ext : std::set<std::string>(said.begin(), said.end())) {
    EXPECT_EQ(said.count(ext), 1u) << "." << ext << " is named more than once";
    EXPECT_EQ(read.count(ext), 1u) << "." << ext << " is read by no built-in reader";
  }
  for (const std::string& ext : read) EXPECT_NE(said.count(ext), 0u) << "." << ext << " is read but not named";
}

namespace {

using namespace ProgramTesting;

// Each built-in export of a small project, as the program ends it: the
// README's sentence of those that end with a notice names each that shows
// one, and its sentence of those that end without one each that does not.
TEST_F(ProgramTest, TheExportsTheReadmeSaysEndWithANoticeAreThoseThatDo) {
  struct Export {
    std::int32_t plugin;
    const char* file;
    const char* named;  // as the README names it
  };
  const Export exports[] = {{0, "film.avi", "AVI"}, {1, "still.png", "PNG"}, {2, "still.jpg", "JPEG"},
                            {3, "frames.png", "numbered images"}};
  const fs::path project = folders_.install() / "notice.tvp2";
  std::ofstream(project, std::ios::binary)
      << "[project]\r\ndisplay.scene=0\r\n[scene.0]\r\nscene=0\r\nname=Notice\r\nvideo.width=64\r\n"
         "video.height=36\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n[0]\r\nlayer=0\r\nframe=0,1\r\n"
         "[0.0]\r\neffect.name=図形\r\n[0.1]\r\neffect.name=標準描画\r\n";
  Platform::Ui::resetDialogScript();
  for (const Export& e : exports) Platform::Ui::dialogScript().fileAnswers.push_back((folders_.install() / e.file).wstring());
  std::vector<int> noticed;  // -1: the export did not end
  App::Frame f = frame();
  f.messageLoop = [&, loop = f.messageLoop] {
    ASSERT_TRUE(Edit::EditService::Get()->loadProject(project.wstring(), false, true));
    for (const Export& e : exports) {
      Plugin::OutputService::Get()->outputFile(e.plugin);
      noticed.push_back(turnUntilTheExportEnds() ? Window::NotifyIcon::shown : -1);
      Window::NotifyIcon::remove();
    }
    loop();
  };
  EXPECT_EQ(App::run(App::startupSteps(), f), 0);
  EXPECT_TRUE(shown_.empty());
  ASSERT_EQ(noticed.size(), std::size(exports));

  const std::string readme = readmeText();
  const auto sentence = [&](const std::string& says) {
    const std::size_t at = readme.find(says);
    if (at == std::string::npos) return std::string();
    const std::size_t start = readme.rfind(". ", at);
    return readme.substr(start == std::string::npos ? 0 : start + 2, at - (start == std::string::npos ? 0 : start + 2));
  };
  const std::string with = sentence("ends with a notice"), without = sentence("ends without one");
  EXPECT_FALSE(with.empty()) << "the README does not say which exports end with a notice";
  EXPECT_FALSE(without.empty()) << "the README does not say which exports end without one";
  for (std::size_t i = 0; i < std::size(exports); ++i) {
    const Export& e = exports[i];
    SCOPED_TRACE(e.file);
    ASSERT_NE(noticed[i], -1) << "the export did not end";
    EXPECT_NE((noticed[i] == 1 ? with : without).find(e.named), std::string::npos)
        << e.named << (noticed[i] == 1 ? " ends with a notice" : " ends without one");
    EXPECT_EQ((noticed[i] == 1 ? without : with).find(e.named), std::string::npos) << e.named;
  }
}

}  // namespace

// The program as a process that others start and signal: through the
// dynamic loader, with and without a project; ended by SIGTERM or by Ctrl+C
// in its terminal after a scene has played; saving under a file-size limit
// that the project passes.
#include <dlfcn.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/resource.h>

#include "display/display_support.h"

namespace {

using namespace DisplayTest;

// The dynamic loader that started this test, which starts the program too.
std::string dynamicLoader() {
  Dl_info info{};
  const auto base = reinterpret_cast<const void*>(::getauxval(AT_BASE));
  return base != nullptr && ::dladdr(base, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "";
}

// A shell's child gets these signals' default actions, whatever the test
// runner's own are.
void defaultEndSignals() {
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
}

// Started by the loader the program is the loader's first argument: it
// finds its shipped files beside itself, opens the project given after it
// (or none) and ends cleanly.
TEST_F(Display, TheProgramStartsThroughTheDynamicLoader) {
  const std::string loader = dynamicLoader();
  ASSERT_FALSE(loader.empty());
  const fs::path project = writeProject(folder, "Loaded", "");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string title;
  };
  for (const Case& c : {Case{"without a project", {g_program}, "Tavren Montax2"},
                        Case{"with a project", {g_program, project.string()}, "Loaded.tvp2"}}) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(start(c.arguments, folder / "share", c.title, loader));
    // The shipped style: the footer in its colour.
    EXPECT_TRUE(captureUntil([&] { return at(kWidth / 2, kHeight - 4) == shippedColor("Footer"); }, 30s));
    ASSERT_NO_FATAL_FAILURE(closeCleanly());
  }
  EXPECT_FALSE(logged(appData(), "[ERROR]"));
}

// Once a scene has played, sound output has started; SIGTERM, and SIGINT
// as Ctrl+C sends it, still end the program as they do before.
TEST_F(Display, TheEndSignalsEndTheProgramAfterPlayback) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const fs::path project = writeProject(
        folder, "Played", "[0]\r\nlayer=0\r\nframe=0,59\r\n[0.0]\r\neffect.name=図形\r\n[0.1]\r\neffect.name=標準描画\r\n");
    ASSERT_NO_FATAL_FAILURE(start({project.string()}, folder / "share", "Played.tvp2", g_program, [] {
      defaultEndSignals();
      // Sound that starts on any machine.
      ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }));
    ASSERT_TRUE(captureUntil([&] { return at(kWidth / 2, kHeight - 4) == shippedColor("Footer"); }, 30s));
    // Space plays; the play cursor crosses an empty layer's row past the
    // first frames, then Space stops.
    const int stripY = layerY(5);
    const std::uint32_t layer = at(kAreaX + 30, stripY);
    ASSERT_EQ(countOther(kAreaX + 3, stripY, 40, 1, layer), 0);
    ASSERT_NO_FATAL_FAILURE(pressKeys("space"));
    EXPECT_TRUE(captureUntil([&] { return countOther(kAreaX + 3, stripY, 40, 1, layer) > 0; }, 30s))
        << "the scene did not play";
    ASSERT_NO_FATAL_FAILURE(pressKeys("space"));
    ASSERT_EQ(::kill(program->pid(), signal), 0);
    EXPECT_TRUE(eventually([&] { return !program->running(); }, 30s)) << "still running";
    EXPECT_EQ(program->endingSignal(), signal);
  }
}

// A save past the file-size limit the program was started under fails with
// the reason, the previous file stays, and the program runs on.
TEST_F(Display, ASavePastTheFileSizeLimitNamesTheReasonAndKeepsTheFile) {
  std::string objects;
  for (int n = 0; n < 4000; ++n) {
    const std::string id = std::to_string(n);
    objects += "[" + id + "]\r\nlayer=" + std::to_string(n % 100) + "\r\nframe=" + std::to_string(n / 100 * 10) + "," +
               std::to_string(n / 100 * 10 + 9) + "\r\n[" + id + ".0]\r\neffect.name=図形\r\n[" + id +
               ".1]\r\neffect.name=標準描画\r\n";
  }
  const fs::path project = writeProject(folder, "Large", objects);
  const std::string before = TestSupport::readFile(project);
  // Room for the settings and the log, not for the project.
  constexpr rlim_t kLimit = 256 << 10;
  ASSERT_GT(before.size(), kLimit);
  ASSERT_NO_FATAL_FAILURE(start({project.string()}, folder / "share", "Large.tvp2", g_program, [] {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = kLimit;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }));
  ASSERT_TRUE(captureUntil([&] { return at(kWidth / 2, kHeight - 4) == shippedColor("Footer"); }, 30s));
  ASSERT_NO_FATAL_FAILURE(pressKeys("ctrl+s"));
  EXPECT_TRUE(eventually(
      [&] {
        return logged(appData(), "プロジェクトの保存に失敗しました\n" + project.string()) &&
               logged(appData(), "The file size exceeds the limit allowed and cannot be saved.");
      },
      30s))
      << (program->running() ? "no error logged" : "the program ended");
  EXPECT_EQ(TestSupport::readFile(project), before);
  // The resume file cannot be written either; the program still ends.
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
}

}  // namespace

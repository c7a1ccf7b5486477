// What a new user meets on the virtual display: a movie dragged from the
// media explorer onto the timeline with the mouse, and files dropped onto
// it from another program, become objects as long as the movie (so the
// file opened), also when the file's name is not UTF-8; a project named on
// the command line that does not exist is named in the error and leaves
// the empty project usable: the scene list, the preview's frame and the
// footer are drawn and an object can be added; an export stopped with
// Escape and OK while a frame's script never ends ends as stopped; a
// burst of refusals is told in a few boxes, one at a time.
#include "display/display_support.h"

namespace {

using namespace DisplayTest;

// A name in the legacy code page ("テスト.avi" in CP932), not UTF-8.
const std::string kLegacyName = "\x83\x65\x83X\x83g.avi";

// A project of writeProject without objects, its media folder holding a
// one-second movie of 30 frames under two names, the second not UTF-8;
// returns the project.
fs::path writeMovies(const TestSupport::TempDir& folder, const std::string& name) {
  const fs::path project = writeProject(folder, name, "");
  const fs::path media = folder / "media";
  fs::remove(media / "clip.avi");
  TestSupport::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=30", "-t", "1", "-c:v", "rawvideo", "-pix_fmt",
                          "bgr24", (media / "clip.avi").string()});
  fs::copy_file(media / "clip.avi", media / kLegacyName);
  return project;
}

// An object on the layer begins at about the frame and lasts the movie's
// 30 frames (so its file opened): drawn there, and not 12 frames past its
// end, where the layer is empty or the scene over.
bool movieAt(const QImage& shot, int menuBar, int layer, int frame) {
  const auto empty = [&](int px) {
    const std::uint32_t c = shot.pixel(kAreaX + px, menuBar + layerY(layer) + 6) & 0xFFFFFF;
    return c == shippedColor("Layer") || c == shippedColor("LayerDisable");
  };
  return !empty(frame + 8) && !empty(frame + 22) && empty(frame + 42);
}

// The media explorer lists the folder's two movies (the list right of the
// folder tree, rows of 22 below the column header); each is dragged onto
// its own layer.
TEST_F(Display, AFileDraggedFromTheExplorerBecomesAnObject) {
  const fs::path project = writeMovies(folder, "Dragged");
  ASSERT_NO_FATAL_FAILURE(start({project.string()}, folder / "share", "Dragged.tvp2"));
  ASSERT_TRUE(captureUntil([&] { return at(kWidth / 2, kHeight - 4) == shippedColor("Footer"); }, 30s));
  const int nameX = kExplorer.x + 110;
  const auto entryY = [](int row) { return kExplorer.y + 58 + 22 * row; };
  for (const auto& [row, layer] : {std::pair{0, 0}, std::pair{1, 2}}) {
    SCOPED_TRACE(row == 0 ? "clip.avi" : "a name that is not UTF-8");
    ASSERT_NO_FATAL_FAILURE(dragWithMouse(nameX, entryY(row), kAreaX + 100, layerY(layer)));
    EXPECT_TRUE(captureUntil([&] { return movieAt(shot, menuBar, layer, 100); }, 30s, "explorer_drag.png"))
        << "no movie object of 30 frames on layer " << layer << ", see explorer_drag.png";
  }
}

// Another program drags both movies at once: they land on two layers from
// the one under the drop.
TEST_F(Display, FilesDroppedFromAnotherProgramBecomeObjects) {
  const fs::path project = writeMovies(folder, "Dropped");
  const fs::path media = folder / "media";
  ASSERT_NO_FATAL_FAILURE(start({project.string()}, folder / "share", "Dropped.tvp2"));
  ASSERT_TRUE(captureUntil([&] { return at(kWidth / 2, kHeight - 4) == shippedColor("Footer"); }, 30s));
  const fs::path accepted = folder / "accepted";
  Program source({"1200", "200", (media / "clip.avi").string(), (media / kLegacyName).string()}, folder / "share",
                 TAVREN_DRAG_SOURCE, [&] { ::setenv("TAVREN_DRAG_ACCEPTED", accepted.c_str(), 1); });
  xcb_window_t sourceWindow = XCB_WINDOW_NONE;
  ASSERT_TRUE(eventually([&] { return (sourceWindow = x.findWindow("drag source")) != XCB_WINDOW_NONE; }, 30s))
      << "the other program shows no window";
  std::string moves = "mousemove 1260 240 mousedown 1";
  for (int step = 1; step <= 8; ++step) {
    const int px = 1260 + (kAreaX + 60 - 1260) * step / 8;
    const int py = 240 + (menuBar + layerY(1) - 240) * step / 8;
    moves += " sleep 0.2 mousemove " + std::to_string(px) + " " + std::to_string(py);
  }
  ASSERT_TRUE(xdotool(moves));
  // Released once the timeline has answered that it takes the files, as a
  // user lets go when the pointer says so; a busy program answers late.
  // Meanwhile the hand stays over the layer, trembling by a pixel: each
  // move asks the timeline again.
  const std::string y = " " + std::to_string(menuBar + layerY(1));
  const std::string tremble =
      "mousemove " + std::to_string(kAreaX + 61) + y + " sleep 0.2 mousemove " + std::to_string(kAreaX + 60) + y;
  EXPECT_TRUE(eventually([&] { return fs::exists(accepted) || (xdotool(tremble) && fs::exists(accepted)); }, 30s))
      << "the timeline did not take the drag";
  ASSERT_TRUE(xdotool("mouseup 1"));
  EXPECT_TRUE(captureUntil([&] { return movieAt(shot, menuBar, 1, 60) && movieAt(shot, menuBar, 2, 60); }, 30s,
                           "outside_drop.png"))
      << "the dropped movies are not on layers 2 and 3, see outside_drop.png";
  EXPECT_TRUE(eventually([&] { return !source.running(); }, 10s)) << "the other program's drag did not end";
}

TEST_F(Display, AMissingProjectIsNamedAndAnEmptyProjectStaysUsable) {
  const fs::path missing = folder / "gone.tvp2";
  writeProject(folder, "Unused", "");
  ASSERT_NO_FATAL_FAILURE(start({missing.string()}, folder / "share", "Tavren Montax2"));
  // The scene list shows the root scene, current; the footer its values.
  const bool drawn = captureUntil(
      [&] {
        return at(kSceneList.x + kSceneList.width - 45, kSceneList.y + 34) == shippedColor("ButtonBodySelect") &&
               countOther(5, kHeight - 20, 200, 16, shippedColor("Footer")) > 20;
      },
      30s, "missing.png");
  EXPECT_TRUE(drawn) << "no scene or no footer text, see missing.png";
  EXPECT_TRUE(logged(appData(), "指定のファイルが存在しません\n" + missing.string()))
      << "the error does not name the file";
  // The preview shows the empty scene's frame (black), not a grey canvas.
  const int canvasX = kPreview.x + (kPreview.width - kMeterWidth) / 2;
  const int canvasY = kPreview.y + (kPreview.height - kPlayerHeight) / 2;
  EXPECT_TRUE(captureUntil([&] { return at(canvasX, canvasY) == 0; }, 30s, "missing.png"))
      << "no frame in the preview, see missing.png";

  // Usable: an object added from the timeline's menu shows on its layer.
  ASSERT_NO_FATAL_FAILURE(chooseFromMenuAt(kAreaX + 3, layerY(0), 3, {"Down", "Right", "Return"}));
  EXPECT_TRUE(captureUntil([&] { return at(kAreaX + 30, layerY(0) + 6) != shippedColor("Layer"); }, 10s, "missing.png"))
      << "no object added, see missing.png";
}

// A sent project whose text from frame 4 on runs a block that never ends
// (run restricted: the trust question is declined). Its AVI export is
// stopped with Escape and OK once the block runs: the export ends as
// stopped (not at the block's time limit, seconds later), and the file
// holds frames 0 to 3.
TEST_F(Display, EscapeAndOkStopAnExportWhoseScriptNeverEnds) {
  const fs::path exported = folder / "stopped.avi";
  const fs::path project =
      writeProject(folder, "Endless",
                   "[0]\r\nlayer=0\r\nframe=0,9\r\n[0.0]\r\neffect.name=テキスト\r\nテキスト=kept\r\n[0.1]\r\n"
                   "effect.name=標準描画\r\n[1]\r\nlayer=1\r\nframe=4,9\r\n[1.0]\r\neffect.name=テキスト\r\n"
                   "テキスト=<?debug_print('endless') while true do end?>\r\n[1.1]\r\neffect.name=標準描画\r\n");
  // The log file keeps the script's lines.
  std::ofstream(appData() / "tavren2.ini", std::ios::binary | std::ios::app) << "[Logger]\r\nFileLogLevel=2\r\n";
  // Its boxes are real, for the user to answer (no start-up warning comes
  // where the device keeps the order of drawing, as lavapipe does).
  program.emplace(std::vector<std::string>{project.string()}, folder / "share", g_program,
                  [] { ::unsetenv("TAVREN_TEST_BOXES"); });
  xcb_window_t question = XCB_WINDOW_NONE;
  ASSERT_TRUE(eventually([&] { return (question = x.findWindow("プロジェクトのスクリプト")) != XCB_WINDOW_NONE; }, 30s))
      << "the project was not asked about";
  ASSERT_TRUE(eventually([&] { return x.focused() == question; }, 10s)) << "the question has no focus";
  ASSERT_TRUE(xdotool("key Escape"));
  ASSERT_TRUE(eventually([&] { return (window = x.findWindow("Endless.tvp2")) != XCB_WINDOW_NONE; }, 30s));
  id = std::to_string(window);
  ASSERT_TRUE(captureUntil([&] { return at(kWidth / 2, kHeight - 4) == shippedColor("Footer"); }, 30s));

  // The file menu's output sub-menu; its first entry is the AVI output.
  ASSERT_NO_FATAL_FAILURE(chooseFromMenu(24, menuBar / 2, 1, {"Up", "Up", "Up", "Right", "Return"}));
  ASSERT_NO_FATAL_FAILURE(answerDialog(exported.string()));
  ASSERT_TRUE(eventually([&] { return logged(appData(), "] endless"); }, 60s)) << "frame 4's block never ran";
  ASSERT_NO_FATAL_FAILURE(pressKeys("Escape"));
  // The question, answered OK; the box at the end then takes its place.
  xcb_window_t asked = XCB_WINDOW_NONE;
  ASSERT_TRUE(eventually([&] { return (asked = x.dialogOver(window)) != XCB_WINDOW_NONE; }, 10s)) << "no question";
  ASSERT_TRUE(eventually([&] { return x.focused() == asked; }, 10s)) << "the question has no focus";
  ASSERT_TRUE(xdotool("key Return"));
  ASSERT_TRUE(eventually(
      [&] { return logged(appData(), "export file cancel") || logged(appData(), "export file failed"); }, 60s))
      << "the export did not end";
  EXPECT_TRUE(logged(appData(), "export file cancel"));
  EXPECT_FALSE(logged(appData(), "export file failed"));
  EXPECT_FALSE(logged(appData(), "script time limit exceeded."));
  // The box that says what the file holds, closed as the user does.
  xcb_window_t told = XCB_WINDOW_NONE;
  ASSERT_TRUE(eventually([&] { return (told = x.dialogOver(window)) != XCB_WINDOW_NONE && told != asked; }, 10s))
      << "no box at the end";
  ASSERT_TRUE(eventually([&] { return x.focused() == told; }, 10s)) << "the box has no focus";
  ASSERT_TRUE(xdotool("key Return"));
  ASSERT_TRUE(eventually([&] { return x.dialogOver(window) == XCB_WINDOW_NONE; }, 10s)) << "the box stayed";
  EXPECT_EQ(TestSupport::runFfprobe({"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                     "stream=nb_read_frames", "-of", "csv=p=0", exported.string()}),
            "4\n");
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
}

}  // namespace

// A project of many figures, each widened past the memory limit, under one
// plain figure, opened with the real boxes: the refusals are told one box
// at a time, never one inside another, in a few boxes that say how many
// there are, and never as an exception; the frame is drawn with the plain
// figure, and the window closes when asked.
void DisplayTest::Display::startBurst(const Burst& burst) {
  std::string objects;
  const int first = burst.held != nullptr ? 1 : 0;
  if (burst.held != nullptr) {
    const std::string n = std::to_string(burst.refused + 1);
    objects += "[" + n + "]\r\nlayer=0\r\nframe=0,99\r\n[" + n + ".0]\r\neffect.name=held\r\n[" + n +
               ".1]\r\neffect.name=標準描画\r\n";
  }
  for (int i = 0; i <= burst.refused; ++i) {
    const std::string n = std::to_string(i);
    objects += "[" + n + "]\r\nlayer=" + std::to_string(i + first) + "\r\n" +
               (burst.focused && i == burst.refused ? "focus=1\r\n" : "") +
               "frame=0,99\r\n[" + n + ".0]\r\neffect.name=図形\r\n";
    if (i < burst.refused) {
      const std::string by = std::to_string(burst.widening);
      objects += "サイズ=" + std::to_string(burst.figureSize) + "\r\n[" + n + ".1]\r\neffect.name=領域拡張\r\n上=" + by +
                 "\r\n下=" + by + "\r\n左=" + by + "\r\n右=" + by + "\r\n";
    }
    objects += "[" + n + (i < burst.refused ? ".2" : ".1") + "]\r\neffect.name=標準描画\r\n";
  }
  const fs::path project = writeProject(folder, "Burst", objects, 30, burst.width, burst.height);
  if (burst.held != nullptr) burst.held->install(appData());
  std::ofstream(appData() / "tavren2.ini", std::ios::binary | std::ios::app)
      << "[Memory]\r\nMemoryLimit=" << burst.memoryLimit << "\r\n[Logger]\r\nFileLogLevel=2\r\n"
      << (burst.focused ? "[Window.object.list]\r\nhide=1\r\n" : "");
  program.emplace(std::vector<std::string>{project.string()}, folder / "share", g_program,
                  [] { ::unsetenv("TAVREN_TEST_BOXES"); });
  ASSERT_TRUE(eventually([&] { return (window = x.findWindow("Burst.tvp2")) != XCB_WINDOW_NONE; }, 30s));
  id = std::to_string(window);
}

void DisplayTest::Display::answerBurst(const Burst& burst) {
  ASSERT_NO_FATAL_FAILURE(startBurst(burst));
  // The plain figure, white in the middle of the fitted 16:9 frame.
  const int canvasWidth = kPreview.width - kMeterWidth, canvasHeight = kPreview.height - kPlayerHeight;
  const double frameHeight = 9.0 * canvasWidth / 16.0;
  const int cx = kPreview.x + canvasWidth / 2;
  const int cy = kPreview.y + static_cast<int>((canvasHeight - frameHeight) * 0.5 + frameHeight / 2);
  int most = 0, answered = 0;
  bool drawn = false;
  const auto end = std::chrono::steady_clock::now() + burst.bound * g_timeScale;
  while (program->running() && std::chrono::steady_clock::now() < end && most <= 1 && answered <= 10) {
    const int open = x.dialogCount(window);
    most = std::max(most, open);
    if (open == 1) {
      // The user reads the box and answers it.
      const xcb_window_t box = x.dialogOver(window);
      if (!eventually([&] { return x.focused() == box; }, 10s)) {
        ADD_FAILURE() << "the box has no focus";
        break;
      }
      xdotool("key Return");
      if (eventually([&] { return x.dialogOver(window) != box; }, 10s)) ++answered;
      continue;
    }
    if (open > 1) break;
    if (!drawn) {
      shot = x.capture(window);
      menuBar = shot.height() - kHeight;
      drawn = menuBar > 0 && at(cx, cy) == 0xFFFFFF;
    }
    // Drawn and told: the user closes the window (again when a box came
    // as the request did).
    if (drawn && answered > 0) x.requestClose(window);
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_LE(most, 1) << "a box opened inside another";
  EXPECT_GE(answered, 1) << "the refusals were not told";
  EXPECT_LE(answered, 3) << "a box for each object";
  EXPECT_TRUE(drawn) << "no frame in the preview";
  ASSERT_FALSE(program->running()) << "the window did not close when asked";
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_TRUE(logged(appData(), "メモリの上限を超えるため読み込めません\n件数: ")) << "no box said how many";
  EXPECT_FALSE(logged(appData(), "[Exception]")) << "a refusal was taken for an exception";
}

namespace {

TEST_F(Display, ABurstOfRefusalsIsToldInAFewBoxesOneAtATime) {
  // Small figures widened far past a limit of 100 MB.
  answerBurst({1000, 100, 4000, 100, 1280, 720, 180s});
}

// Large figures at 1080p under the limit a 4 GB machine has, each widened
// just past it: the budget refuses each widened image only after its figure
// was drawn, a second or more each on a software device, so a few dozen
// stand for the hundreds a user may have.
TEST_F(Display, WidenedLargeFiguresAt1080pAreToldInAFewBoxes) {
  answerBurst({40, 3000, 4000, 1000, 1920, 1080, 300s});
}

// The same burst beginning while the plain figure's first slider is
// dragged (the first frame holds the data until the button is down), the
// drag's steps waiting for the frames of the burst: no box opens while the
// button is held, and after the release the refusals of every frame the
// drag brought and of the frame of its last value are one box.
TEST_F(Display, ABurstThatStraddlesADragsEndIsOneBox) {
  // The first frame holds the data until the drag has begun.
  const HeldFrame held(folder.path());
  held.arm();
  const Burst burst{1000, 100, 4000, 100, 1280, 720, 180s, true, &held};
  ASSERT_NO_FATAL_FAILURE(startBurst(burst));
  ASSERT_TRUE(eventually([&] { return held.holding(); }, 60s)) << "no frame held the data";
  ASSERT_TRUE(captureUntil(
      [&] {
        return at(kFullSettings.x - 1, kFullSettings.height / 2) == shippedColor("WindowBorder") &&
               at(kFullSettings.x + 60, settingsRowY(0)) != shippedColor("Background");
      },
      60s, "burst_drag.png"))
      << "no rows in the settings, see burst_drag.png";
  const int sliderX = kFullSettings.x + 4 + 96 + 45, sliderY = settingsRowY(0);
  ASSERT_TRUE(xdotool("mousemove --window " + id + " " + std::to_string(sliderX) + " " +
                      std::to_string(menuBar + sliderY) + " sleep 0.1 mousedown 1 sleep 0.1 mousemove_relative -- 10 0"));
  held.letGo();
  ASSERT_TRUE(eventually([&] { return logged(appData(), "left out: "); }, burst.bound)) << "no object was refused";
  ASSERT_TRUE(xdotool("sleep 0.5 mousemove_relative -- 10 0 sleep 0.5"));
  EXPECT_EQ(x.dialogCount(window), 0) << "a box opened while the button was held: " << x.title(x.dialogOver(window));
  ASSERT_TRUE(xdotool("mouseup 1"));
  // Every box that comes is answered; once the preview shows the frame
  // after one was, the project is saved and the window closed, and no box
  // may come meanwhile.
  // The plain figure, moved by the drag, white somewhere on the canvas.
  const int canvasWidth = kPreview.width - kMeterWidth, canvasHeight = kPreview.height - kPlayerHeight;
  const auto drawn = [&] {
    return countOther(kPreview.x, kPreview.y, canvasWidth, canvasHeight, 0xFFFFFF) < canvasWidth * canvasHeight - 100;
  };
  int answered = 0;
  bool closing = false;
  const auto end = std::chrono::steady_clock::now() + burst.bound * g_timeScale;
  while (program->running() && std::chrono::steady_clock::now() < end) {
    if (const xcb_window_t box = x.dialogOver(window); box != XCB_WINDOW_NONE) {
      if (!eventually([&] { return x.focused() == box; }, 10s)) {
        ADD_FAILURE() << "the box has no focus";
        break;
      }
      xdotool("key Return");
      if (eventually([&] { return x.dialogOver(window) != box; }, 10s)) ++answered;
      continue;
    }
    if (answered > 0 && !closing && captureUntil(drawn, 1s)) {
      fs::remove(folder / "Burst.tvp2");
      pressKeys("ctrl+s");
      if (eventually([&] { return fs::exists(folder / "Burst.tvp2"); }, 60s)) {
        closing = true;
        x.requestClose(window);
      }
    }
    std::this_thread::sleep_for(100ms);
  }
  if (program->running()) captureUntil([] { return true; }, 1s, "burst_drag_end.png");
  EXPECT_FALSE(program->running()) << "the window did not close, see burst_drag_end.png";
  EXPECT_EQ(answered, 1) << "the burst was told in " << answered << " boxes";
  EXPECT_TRUE(logged(appData(), "メモリの上限を超えるため読み込めません\n件数: ")) << "no box said how many";
}

// The same project closed while its first frame is still being drawn: the
// frame gives way and the program ends, without drawing the rest first.
TEST_F(Display, AWindowClosedWhileALongFrameIsDrawnCloses) {
  ASSERT_NO_FATAL_FAILURE(startBurst({300, 3000, 4000, 1000, 1920, 1080, 0s}));
  ASSERT_TRUE(eventually([&] { return logged(appData(), "left out: "); }, 120s)) << "no object was refused";
  ASSERT_EQ(x.dialogCount(window), 0) << "a box came before the frame";
  x.requestClose(window);
  EXPECT_TRUE(eventually([&] { return !program->running(); }, 60s)) << "still drawing after the close";
  EXPECT_EQ(program->exitCode(), 0);
}

}  // namespace

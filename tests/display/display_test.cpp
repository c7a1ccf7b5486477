// The program as a user meets it, on the virtual X display that xvfb-run
// gives this test: started with a project, its main window found and
// captured, its areas drawn, then closed through the window's close
// request. The program must end with code 0 and leave the resume file.
// With a test panel (tavren2_panel beside the program), a menu of the menu
// bar and the panel's context menu open under a click of xdotool and close
// on Escape. A new project is made from the menus with the keys and the
// mouse alone, played and exported to an AVI file that ffprobe reads back.
//
// Arguments: the tavren2 executable and the folder for the screenshot.
#include <cmath>
#include <numeric>

#include "display/display_support.h"

namespace {

using namespace DisplayTest;

TEST_F(Display, MainWindowOpensDrawsItsAreasAndClosesCleanly) {
  // A second scene for the scene list, figures for the timeline; the one
  // under the current frame for the object list. The title is the project
  // file's name.
  ASSERT_NO_FATAL_FAILURE(startWithProject(
      "DisplayScene",
      "[scene.1]\r\nscene=1\r\nname=SecondScene\r\nvideo.width=640\r\nvideo.height=480\r\nvideo.rate=30\r\n"
      "video.scale=1\r\naudio.rate=48000\r\n"
      "[0]\r\nlayer=0\r\nframe=0,299\r\n[0.0]\r\neffect.name=図形\r\n[0.1]\r\neffect.name=標準描画\r\n"
      "[1]\r\nlayer=1\r\nframe=50,149\r\n[1.0]\r\neffect.name=図形\r\n[1.1]\r\neffect.name=標準描画\r\n"));

  // The client area, at its stored size below the menu bar, drawn: the
  // footer in its colour and every docked window at its default place.
  const bool drawn = captureUntil(
      [&] {
        return shot.width() == kWidth && at(kWidth / 2, kHeight - 4) == shippedColor("Footer") &&
               at(kWidth - 60, 100) == shippedColor("Background");
      },
      30s, "main_window.png");
  ASSERT_TRUE(drawn) << "see main_window.png";
  expectDefaultLayout(shot, menuBar);
  expectTimeline(shot, menuBar);

  ASSERT_NO_FATAL_FAILURE(closeCleanly());
  // The resume file is the project from the command line.
  const std::string resume = TestSupport::readFile(appData() / "resume.tvp2");
  EXPECT_NE(resume.find("name=DisplayScene"), std::string::npos) << resume;
  // The window's place and the docked windows' placements are kept.
  const std::string ini = TestSupport::readFile(appData() / "tavren2.ini");
  for (const char* line : {"[Window]\r\nx=0\r\ny=0\r\nw=1024\r\n", "[Window.preview]\r\nDisplayZoom=0\r\nleft=0.2", "[Window.log]"})
    EXPECT_NE(ini.find(line), std::string::npos) << line << "\n" << ini;
  // A start from the shipped files has nothing to complain of.
  EXPECT_FALSE(logged(appData(), "[ERROR]"));
  EXPECT_FALSE(logged(appData(), "[WARN]"));
}

// A project that someone sends: its text object's block runs a shell
// command. Opening it asks whether to trust the project; declined, the
// block runs restricted, the command never runs, and the text around the
// block is drawn.
TEST_F(Display, AProjectCarryingACommandRunsNothingWithoutTrust) {
  const fs::path marker = folder / "ran";
  const fs::path project = writeProject(
      folder, "Sent",
      "[0]\r\nlayer=0\r\nframe=0,29\r\n[0.0]\r\neffect.name=テキスト\r\nサイズ=100\r\n"
      "テキスト=Sent<?os.execute('touch " + marker.string() + "')?>\r\n[0.1]\r\neffect.name=標準描画\r\n");
  program.emplace(std::vector<std::string>{project.string()}, folder / "share", g_program);
  xcb_window_t question = XCB_WINDOW_NONE;
  ASSERT_TRUE(eventually([&] { return (question = x.findWindow("プロジェクトのスクリプト")) != XCB_WINDOW_NONE; }, 30s))
      << "the project was not asked about";
  ASSERT_TRUE(eventually([&] { return x.focused() == question; }, 10s)) << "the question has no focus";
  ASSERT_TRUE(xdotool("key Escape"));
  ASSERT_TRUE(eventually([&] { return x.findWindow("プロジェクトのスクリプト") == XCB_WINDOW_NONE; }, 10s));
  ASSERT_TRUE(eventually([&] { return (window = x.findWindow("Sent.tvp2")) != XCB_WINDOW_NONE; }, 30s));
  id = std::to_string(window);

  // The text is drawn in white in the middle of the preview's canvas.
  const int canvasWidth = kPreview.width - kMeterWidth, canvasHeight = kPreview.height - kPlayerHeight;
  const auto white = [&] {
    int count = 0;
    for (int px = kPreview.x + canvasWidth / 4; px < kPreview.x + canvasWidth * 3 / 4; ++px)
      for (int py = kPreview.y + canvasHeight / 4; py < kPreview.y + canvasHeight * 3 / 4; ++py)
        count += at(px, py) == 0xFFFFFF ? 1 : 0;
    return count;
  };
  ASSERT_TRUE(captureUntil([&] { return white() > 50; }, 60s, "untrusted.png")) << "no text, see untrusted.png";
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
  EXPECT_FALSE(fs::exists(marker)) << "the command ran";
  // Declining keeps nothing: the next open asks again.
  const fs::path list = appData() / "module.ini";
  EXPECT_TRUE(!fs::exists(list) || TestSupport::readFile(list).find("Sent.tvp2") == std::string::npos);
}

TEST_F(Display, MenusOfTheBarAndOfAPanelOpenAndClose) {
  ASSERT_NO_FATAL_FAILURE(startPanel());
  // The panel fills the docking area once the windows are laid out.
  ASSERT_TRUE(captureUntil([&] { return at(kWidth / 2, kHeight / 2) == shippedColor("TitleHeader"); }, 30s))
      << "the panel is not drawn";
  EXPECT_FALSE(x.menuShown());

  // The first menu of the bar: a click on its title opens it, Escape closes it.
  ASSERT_TRUE(xdotool("mousemove --window " + id + " 24 " + std::to_string(menuBar / 2) + " click 1"));
  EXPECT_TRUE(eventually([&] { return x.menuShown(); }, 10s)) << "the file menu did not open";
  ASSERT_TRUE(xdotool("key Escape"));
  EXPECT_TRUE(eventually([&] { return !x.menuShown(); }, 10s)) << "the file menu did not close";

  // The panel's context menu opens at a right click and closes on Escape.
  const std::string centre = std::to_string(kWidth / 2) + " " + std::to_string(menuBar + kHeight / 2);
  ASSERT_TRUE(xdotool("mousemove --window " + id + " " + centre + " click 3"));
  EXPECT_TRUE(eventually([&] { return x.menuShown(); }, 10s)) << "the context menu did not open";
  ASSERT_TRUE(xdotool("key Escape"));
  EXPECT_TRUE(eventually([&] { return !x.menuShown(); }, 10s)) << "the context menu did not close";
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
}

// The program's own menu bar: its file menu opens under a click on the
// title and closes on Escape.
TEST_F(Display, TheProgramsMenuBarOpensItsFileMenu) {
  ASSERT_NO_FATAL_FAILURE(start({}, panelData(folder), "Tavren Montax2"));
  ASSERT_TRUE(captureUntil([] { return true; }, 30s));
  ASSERT_TRUE(xdotool("mousemove --window " + id + " 24 " + std::to_string(menuBar / 2) + " click 1"));
  EXPECT_TRUE(eventually([&] { return x.menuShown(); }, 10s)) << "the file menu did not open";
  ASSERT_TRUE(xdotool("key Escape"));
  EXPECT_TRUE(eventually([&] { return !x.menuShown(); }, 10s)) << "the file menu did not close";
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
}

// A window at the screen's right edge: the settings panel's menu opens
// left of the pointer, its "フィルタ効果を追加" to the left of it, and that
// one's "ぼかし" goes on to the left too instead of back over the first
// menu; every menu of the chain is drawn whole, none over another.
TEST_F(Display, ASubMenuNeverOpensOverTheMenusItComesFrom) {
  const fs::path project = writeProject(folder, "Edge",
                                        "[0]\r\nlayer=0\r\nfocus=1\r\nframe=0,29\r\n[0.0]\r\neffect.name=図形\r\n"
                                        "[0.1]\r\neffect.name=標準描画\r\n");
  std::string ini = TestSupport::readFile(appData() / "tavren2.ini");
  ini.replace(ini.find("x=0"), 3, "x=576");
  std::ofstream(appData() / "tavren2.ini", std::ios::binary) << ini;
  ASSERT_NO_FATAL_FAILURE(start({project.string()}, folder / "share", "Edge.tvp2"));
  ASSERT_TRUE(captureUntil([&] { return at(kSettings.x + 60, 438) != shippedColor("Background"); }, 30s))
      << "no settings shown";
  ASSERT_TRUE(xdotool("mousemove --window " + id + " " + std::to_string(kSettings.x + 78) + " " +
                      std::to_string(menuBar + 438) + " click 3"));
  ASSERT_TRUE(eventually([&] { return x.menuCount() == 1; }, 10s)) << "no menu";
  ASSERT_TRUE(xdotool("key Down Right"));
  ASSERT_TRUE(eventually([&] { return x.menuCount() == 2; }, 10s)) << "no filter menu";
  std::vector<XServer::Placed> open = x.menus();
  const XServer::Placed first = open[0];
  const QImage whole = x.capture(first.window);
  ASSERT_TRUE(xdotool("key Down Down Right"));
  ASSERT_TRUE(eventually([&] { return x.menuCount() == 3; }, 10s)) << "no blur menu";
  // Drawn before it is judged.
  ASSERT_TRUE(eventually([&] { return x.capture(x.menus()[2].window).pixel(5, 5) != 0; }, 10s));
  open = x.menus();
  ASSERT_EQ(open.size(), 3u);
  EXPECT_EQ(open[0].window, first.window);
  EXPECT_LT(open[1].x, open[0].x) << "the filter menu opened right of the first";
  EXPECT_LT(open[2].x, open[1].x) << "the blur menu turned back";
  EXPECT_FALSE(open[2].overlaps(open[0]));
  const QImage after = x.capture(first.window);
  EXPECT_TRUE(after == whole) << "the first menu is covered";
  if (after != whole) after.save(QString::fromStdString((fs::path(g_artifacts) / "menus.png").string()));
  ASSERT_TRUE(xdotool("key Escape Escape Escape"));
  EXPECT_TRUE(eventually([&] { return x.menuCount() == 0; }, 10s));
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
}

// The dialogs are chosen from the panel program's file menu with the keys.
TEST_F(Display, ASettingsDialogAndAFileDialogOpenAndCancel) {
  ASSERT_NO_FATAL_FAILURE(startPanel());
  ASSERT_TRUE(captureUntil([] { return true; }, 30s));
  for (const auto& [downs, title] : {std::pair{"Down Down", "共通操作の設定"}, std::pair{"Down Down Down", "ファイルを選ぶ"}}) {
    SCOPED_TRACE(title);
    ASSERT_TRUE(xdotool("mousemove --window " + id + " 24 " + std::to_string(menuBar / 2) + " click 1"));
    ASSERT_TRUE(eventually([&] { return x.menuShown(); }, 10s)) << "the file menu did not open";
    ASSERT_TRUE(xdotool(std::string("key ") + downs + " Return"));
    xcb_window_t dialog = XCB_WINDOW_NONE;
    ASSERT_TRUE(eventually([&] { return (dialog = x.findWindow(title)) != XCB_WINDOW_NONE; }, 10s))
        << "the dialog did not open";
    ASSERT_TRUE(xdotool("mousemove --window " + std::to_string(dialog) + " 5 5 click 1 key Escape"));
    // The file dialog closes slowly under a sanitiser's load.
    EXPECT_TRUE(eventually([&] { return x.findWindow(title) == XCB_WINDOW_NONE; }, 30s)) << "still open";
  }
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
}

// The preview of a loaded project: the frame of a white circle of 100
// pixels on a 1280 x 720 scene, fitted into the canvas, then one second of
// the scene played from the player bar's play button.
TEST_F(Display, ThePreviewShowsTheProjectsFrameAndPlaysOneSecond) {
  ASSERT_NO_FATAL_FAILURE(startWithProject(
      "Circle", "[0]\r\nlayer=0\r\nframe=0,29\r\n[0.0]\r\neffect.name=図形\r\n[0.1]\r\neffect.name=標準描画\r\n"));

  // The canvas: the preview less the meter at its right and the bar below.
  const int canvasX = kPreview.x, canvasY = kPreview.y;
  const int canvasWidth = kPreview.width - kMeterWidth, canvasHeight = kPreview.height - kPlayerHeight;
  // Fitted: the relatively wider frame takes the full width, centred.
  const double frameHeight = 720.0 * canvasWidth / 1280.0;
  const double frameTop = (canvasHeight - frameHeight) * 0.5;
  const int cx = canvasX + canvasWidth / 2, cy = canvasY + static_cast<int>(frameTop + frameHeight / 2);
  const double scale = canvasWidth / 1280.0;
  ASSERT_TRUE(captureUntil([&] { return at(cx, cy) == 0xFFFFFF; }, 60s, "preview.png"))
      << "no frame in the preview, see preview.png";
  // The circle's radius is 50 frame pixels: white inside, the frame's
  // transparent black outside it, the outside colour above the frame.
  for (const int r : {0, 40}) {
    const int d = static_cast<int>(r * scale);
    for (const auto& [dx, dy] : {std::pair{d, 0}, {-d, 0}, {0, d}, {0, -d}}) EXPECT_EQ(at(cx + dx, cy + dy), 0xFFFFFFu);
  }
  for (const int r : {60, 200}) {
    const int d = static_cast<int>(r * scale);
    for (const auto& [dx, dy] : {std::pair{d, 0}, {-d, 0}, {0, d}, {0, -d}}) EXPECT_EQ(at(cx + dx, cy + dy), 0u);
  }
  EXPECT_EQ(at(cx, canvasY + static_cast<int>(frameTop) - 3), shippedColor("OutsideDisplay"));

  // The play button, first of the bar's strip: the scene's 30 frames play
  // through and playback stops on the last one.
  const int H = kPlayerHeight;
  const int playX = kPreview.x + 6 + (kPreview.width - 12) - (10 * H - 82) + (H - 12) / 2;
  const int playY = kPreview.y + kPreview.height - H + H / 2;
  ASSERT_TRUE(xdotool("mousemove --window " + id + " " + std::to_string(playX) + " " +
                      std::to_string(menuBar + playY) + " click 1"));
  std::this_thread::sleep_for(5s * g_timeScale);
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
  const std::string resume = TestSupport::readFile(appData() / "resume.tvp2");
  EXPECT_NE(resume.find("cursor.frame=29\r\n"), std::string::npos) << resume;
}

// Playback as the screen shows it: a white circle crossing a 1280 x 720
// scene at 2 frames per second, 40 scene pixels a frame, played with Space.
// A row through the canvas's middle is read back from the display every
// millisecond; where the circle stands in each picture tells its frame.
// Every frame reaches the screen, once and in order: at this rate the
// render and the window keep up even on a loaded machine or under a
// sanitizer, so a frame lost between the player and the screen shows.
TEST_F(Display, PlaybackShowsEveryFrameOnceAndInOrder) {
  constexpr int kFrames = 8, kRate = 2;
  ASSERT_NO_FATAL_FAILURE(startWithProject(
      "Crossing",
      "[0]\r\nlayer=0\r\nframe=0," + std::to_string(kFrames - 1) + "\r\n[0.0]\r\neffect.name=図形\r\n" +
          "[0.1]\r\neffect.name=標準描画\r\nX=-140.00,140.00,直線移動,0\r\n",
      kRate));
  const int canvasWidth = kPreview.width - kMeterWidth, canvasHeight = kPreview.height - kPlayerHeight;
  const double scale = canvasWidth / 1280.0;
  const int cy = kPreview.y + static_cast<int>((canvasHeight - 720.0 * scale) * 0.5 + 720.0 * scale / 2);
  // The frame whose circle a picture of the row shows; -1 without one.
  const auto frameOf = [&](const QImage& row) {
    int first = -1, last = -1;
    for (int px = 0; px < row.width(); ++px) {
      if ((row.pixel(px, 0) & 0xFFFFFF) != 0xFFFFFF) continue;
      if (first < 0) first = px;
      last = px;
    }
    if (first < 0) return -1;
    const double x = ((first + last) / 2.0 - canvasWidth / 2.0) / scale;
    return static_cast<int>(std::lround((x + 140.0) * (kFrames - 1) / 280.0));
  };
  ASSERT_TRUE(captureUntil([&] { return at(kPreview.x + canvasWidth / 2 - static_cast<int>(140 * scale), cy) == 0xFFFFFF; },
                           60s, "playback.png"))
      << "no circle at frame 0, see playback.png";

  ASSERT_NO_FATAL_FAILURE(pressKeys("space"));
  const auto seen = x.watch(window, kPreview.x, menuBar + cy, canvasWidth, 1, 30s * g_timeScale,
                            [&](const auto& pictures) { return !pictures.empty() && frameOf(pictures.back().picture) == kFrames - 1; });
  std::vector<int> frames;
  for (const auto& s : seen) frames.push_back(frameOf(s.picture));
  std::vector<int> expected(kFrames);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(frames, expected);
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
}

// The object settings window of the focus object: a drag on the slider of
// its output's X moves the circle out of the preview's centre, and the
// moved value is what the program saves.
TEST_F(Display, ASettingsRowDragMovesTheObjectInThePreview) {
  ASSERT_NO_FATAL_FAILURE(startWithProject("Moved",
                                           "[0]\r\nlayer=0\r\nfocus=1\r\nframe=0,29\r\n[0.0]\r\neffect.name=図形\r\n"
                                           "[0.1]\r\neffect.name=標準描画\r\n"));
  const int canvasWidth = kPreview.width - kMeterWidth, canvasHeight = kPreview.height - kPlayerHeight;
  const double frameHeight = 720.0 * canvasWidth / 1280.0;
  // Inside the circle, clear of the focus object's anchors at its centre.
  const int cx = kPreview.x + canvasWidth / 2 + 10;
  const int cy = kPreview.y + static_cast<int>((canvasHeight - frameHeight) * 0.5 + frameHeight / 2) + 12;
  ASSERT_TRUE(captureUntil([&] { return at(cx, cy) == 0xFFFFFF; }, 60s, "settings.png"))
      << "no circle in the preview, see settings.png";
  // The first row under the panel's header (header 40, panel title 24) is
  // the output's X; its slider starts after the name button.
  const int rowY = kSettings.y + 40 + 24 + 10;
  const int sliderX = kSettings.x + 4 + 96 + 4 + 30;
  std::string drag = "mousemove --window " + id + " " + std::to_string(sliderX) + " " +
                     std::to_string(menuBar + rowY) + " mousedown 1";
  for (int step = 0; step < 6; ++step) drag += " mousemove_relative -- 5 0";
  ASSERT_TRUE(xdotool(drag + " mouseup 1"));
  EXPECT_TRUE(captureUntil([&] { return at(cx, cy) != 0xFFFFFF; }, 30s, "settings.png"))
      << "the circle stayed, see settings.png";
  // The circle stands right of where it was, moved by the new X.
  int white = 0;
  for (int px = cx + 30; px < kPreview.x + canvasWidth; ++px) white += at(px, cy) == 0xFFFFFF ? 1 : 0;
  EXPECT_GT(white, 5) << "see settings.png";
}

// A new project made from the menus: a movie (one second of 30 frames, made
// by ffmpeg) and a text on two layers, a blur on the movie, one second
// played and the scene exported through the file menu's AVI output; the
// file holds one frame per frame of the scene, the first showing the movie.
TEST_F(Display, ANewProjectMadeFromTheMenusPlaysAndExportsToAvi) {
  const fs::path movie = folder / "clip.avi";
  TestSupport::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=30", "-t", "1", "-c:v", "rawvideo",
                          "-pix_fmt", "bgr24", movie.string()});
  const fs::path exported = folder / "export.avi";
  const fs::path project = folder / "made.tvp2";
  ASSERT_NO_FATAL_FAILURE(start({}, workflowData(folder), "Tavren Montax2"));
  const std::uint32_t layer = shippedColor("Layer"), pastEnd = shippedColor("LayerDisable");
  ASSERT_TRUE(captureUntil([&] { return at(kWidth / 2, kHeight - 4) == shippedColor("Footer"); }, 30s));

  // Display menu: the object list (its eighth item) closes, and the object
  // settings take the whole right column.
  ASSERT_NO_FATAL_FAILURE(chooseFromMenu(121, menuBar / 2, 1, {"Down", "Down", "Down", "Down", "Down", "Down",
                                                               "Down", "Down", "Return"}));
  ASSERT_TRUE(captureUntil([&] { return at(kObjectList.x + 100, 5) != shippedColor("TitleHeader"); }, 10s))
      << "the object list stayed";

  // The log (the ninth item) shows between the preview and the timeline,
  // pushing the timeline's first layers down, and hides again: the
  // timeline's header column is back from its first layer to its sixth.
  const std::vector<std::string> logItem{"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return"};
  const std::uint32_t header = shippedColor("LayerHeader");
  const int headerX = kLayerEditing.x + 76;
  ASSERT_NO_FATAL_FAILURE(chooseFromMenu(121, menuBar / 2, 1, logItem));
  ASSERT_TRUE(captureUntil([&] { return at(headerX, layerY(0)) != header; }, 10s)) << "the log did not show";
  ASSERT_NO_FATAL_FAILURE(chooseFromMenu(121, menuBar / 2, 1, logItem));
  ASSERT_TRUE(captureUntil([&] { return at(headerX, layerY(0)) == header && at(headerX, layerY(5)) == header; }, 10s,
                           "workflow.png"))
      << "the timeline did not get its room back, see workflow.png";

  // File menu by its key: a new project, its scene dialog confirmed as it opens.
  ASSERT_NO_FATAL_FAILURE(pressKeys("ctrl+n"));
  ASSERT_NO_FATAL_FAILURE(answerDialog(""));

  // The movie on the first layer from the timeline's menu; it becomes the
  // focus object, and its file is chosen through its file row's dialog.
  // The object then shows in the preview and is as long as the movie: the
  // scene ends with it.
  ASSERT_NO_FATAL_FAILURE(chooseFromMenuAt(kAreaX + 3, layerY(0), 3, {"Down", "Right", "Return"}));
  ASSERT_TRUE(captureUntil([&] { return at(kAreaX + 60, layerY(0) + 6) != layer; }, 10s)) << "no movie object";
  ASSERT_TRUE(xdotool("mousemove --window " + id + " " + std::to_string(kNameButtonX) + " " +
                      std::to_string(menuBar + settingsRowY(16)) + " click 1"));
  ASSERT_NO_FATAL_FAILURE(answerDialog(movie.string()));
  const int canvasX = kPreview.x + (kPreview.width - kMeterWidth) / 2;
  const int canvasY = kPreview.y + (kPreview.height - kPlayerHeight) / 2;
  EXPECT_TRUE(captureUntil(
      [&] { return countOther(canvasX - 40, canvasY - 30, 80, 60, 0) > 2000 && at(kAreaX + 60, layerY(0) + 6) == pastEnd; },
      30s, "workflow.png"))
      << "the movie is not shown or keeps its length, see workflow.png";

  // A blur from its panel's menu: the first entry of "フィルタ効果を追加".
  // Its panel follows the movie's 19 rows.
  ASSERT_NO_FATAL_FAILURE(chooseFromMenuAt(kFullSettings.x + 60, 53, 3, {"Down", "Right", "Return"}));
  const int blurTitleY = 40 + 24 + 22 * 19 + 12;
  EXPECT_TRUE(captureUntil([&] { return at(kFullSettings.x + 150, blurTitleY) != shippedColor("Background"); }, 10s,
                           "workflow.png"))
      << "no blur panel, see workflow.png";

  // A text, the second entry, on the second layer; new objects span 81
  // frames at the default zoom, so the scene has 81 frames.
  ASSERT_NO_FATAL_FAILURE(chooseFromMenuAt(kAreaX + 3, layerY(1), 3, {"Down", "Right", "Down", "Return"}));
  ASSERT_TRUE(captureUntil([&] { return at(kAreaX + 60, layerY(1) + 6) != layer; }, 10s)) << "no text object";
  constexpr int kFrames = 81;

  // Space plays; once the play cursor passed the first second (an empty
  // layer's row changes right of frame 32) Space pauses.
  const int stripY = layerY(5);
  ASSERT_TRUE(captureUntil([&] { return countOther(kAreaX + 33, stripY, 45, 1, layer) == 0; }, 10s));
  ASSERT_NO_FATAL_FAILURE(pressKeys("space"));
  EXPECT_TRUE(captureUntil([&] { return countOther(kAreaX + 33, stripY, 45, 1, layer) > 0; }, 30s))
      << "playback did not pass the first second";
  ASSERT_NO_FATAL_FAILURE(pressKeys("space"));

  // The file menu's output sub-menu, third from its end; its first entry
  // is the AVI output, whose save dialog takes the path. The program logs
  // the end of the export.
  ASSERT_NO_FATAL_FAILURE(chooseFromMenu(24, menuBar / 2, 1, {"Up", "Up", "Up", "Right", "Return"}));
  ASSERT_NO_FATAL_FAILURE(answerDialog(exported.string()));
  ASSERT_TRUE(eventually([&] { return logged(appData(), "export file complete"); }, 120s))
      << "the export did not end\n" << (logged(appData(), "export file failed") ? "it failed" : "");
  // The user is told: a notice with its text drawn, and the footer shows
  // the scene's values again instead of the progress.
  xcb_window_t notice = XCB_WINDOW_NONE;
  EXPECT_TRUE(eventually([&] { return (notice = x.findWindow("ファイル出力が完了しました")) != XCB_WINDOW_NONE; }, 10s))
      << "no completion notice";
  if (notice != XCB_WINDOW_NONE) {
    const QImage drawn = x.capture(notice);
    const QRgb ground = drawn.pixel(drawn.width() / 2, 3);
    int ink = 0;
    for (int py = 0; py < drawn.height(); ++py)
      for (int px = 4; px < drawn.width() - 4; ++px) ink += drawn.pixel(px, py) != ground ? 1 : 0;
    EXPECT_GT(ink, 100) << "the notice shows no text";
  }
  EXPECT_TRUE(captureUntil(
      [&] {
        return at(kWidth / 2, kHeight - 4) == shippedColor("Footer") &&
               countOther(5, kHeight - 20, 150, 16, shippedColor("Footer")) > 20;
      },
      10s, "workflow.png"))
      << "the footer stays blank, see workflow.png";

  const std::string streams = TestSupport::runFfprobe({"-select_streams", "v:0", "-count_packets", "-show_entries",
                                                       "stream=width,height,nb_read_packets", "-of", "csv=p=0",
                                                       exported.string()});
  EXPECT_EQ(streams, "320,240," + std::to_string(kFrames) + "\n");
  // The first frame: the blurred movie in the middle of a black scene.
  const fs::path first = folder / "first.rgb";
  TestSupport::runFfmpeg({"-i", exported.string(), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24",
                          first.string()});
  const std::string rgb = TestSupport::readFile(first);
  ASSERT_EQ(rgb.size(), 320u * 240 * 3);
  const auto bright = [&](int px, int py) {
    const char* p = &rgb[(static_cast<std::size_t>(py) * 320 + px) * 3];
    return std::abs(p[0]) + std::abs(p[1]) + std::abs(p[2]) != 0;
  };
  int lit = 0;
  for (int py = 100; py < 140; ++py)
    for (int px = 140; px < 180; ++px) lit += bright(px, py) ? 1 : 0;
  EXPECT_GT(lit, 1200) << "the movie is missing from the first frame";
  EXPECT_FALSE(bright(5, 5)) << "the scene's corner is not black";

  // Saved by its key (the save dialog of a new project), the program
  // closes without a question; the project keeps what the menus made and
  // the frame where playback paused.
  ASSERT_NO_FATAL_FAILURE(pressKeys("ctrl+s"));
  ASSERT_NO_FATAL_FAILURE(answerDialog(project.string()));
  ASSERT_TRUE(eventually([&] { return fs::exists(project); }, 10s));
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
  const std::string saved = TestSupport::readFile(project);
  for (const char* line : {"effect.name=動画ファイル", "effect.name=ぼかし", "effect.name=テキスト", "clip.avi"})
    EXPECT_NE(saved.find(line), std::string::npos) << line << "\n" << saved;
  const std::size_t cursor = saved.find("cursor.frame=");
  ASSERT_NE(cursor, std::string::npos) << saved;
  const int paused = std::atoi(saved.c_str() + cursor + 13);
  EXPECT_GE(paused, 33);
  EXPECT_LT(paused, kFrames);
}

// The README's first steps on a fresh profile, through the menus and the
// windows they name: a new project of 320 x 240 (its dialog's OK), a
// figure from the timeline's menu, a blur from the settings panel's menu,
// a red from the colour window that the colour button's icon opens, a
// time curve chosen on X; saved, opened again and exported as a PNG still
// that shows the red circle.
TEST_F(Display, TheReadmesFirstStepsMakeSaveReopenAndExportAFilm) {
  const fs::path appData = folder / "share" / "tavren2";
  fs::create_directories(appData);
  std::ofstream(appData / "tavren2.ini", std::ios::binary)
      << "[Window]\r\nx=0\r\ny=0\r\nw=" << kWidth << "\r\nh=" << kHeight << "\r\nzoom=0\r\n";
  // The README names every step that follows, by the labels the user sees.
  const std::string readme = TestSupport::readFile(TAVREN_README);
  for (const char* label : {"プロジェクトを新規作成", "オブジェクトを追加", "図形", "right-click that settings panel",
                            "フィルタ効果を追加", "small icon at its", "直線移動(時間制御)", "Ctrl+Z", "Ctrl+Shift+Z",
                            "Ctrl+Y", "プロジェクトのスクリプト", "このスクリプトを信頼して実行する", "制限して実行する",
                            "no \"Close project\"", "プロジェクトを開く", "PNGファイル出力"})
    EXPECT_NE(readme.find(label), std::string::npos) << "the README does not name " << label;
  const fs::path project = folder / "film.tvp2";
  const fs::path still = folder / "film.png";
  ASSERT_NO_FATAL_FAILURE(start({}, folder / "share", "Tavren Montax2"));
  ASSERT_TRUE(captureUntil([&] { return at(kWidth / 2, kHeight - 4) == shippedColor("Footer"); }, 30s));
  // Display menu: the object list (its eighth item) closes, so that the
  // settings take the whole right column.
  ASSERT_NO_FATAL_FAILURE(chooseFromMenu(121, menuBar / 2, 1, {"Down", "Down", "Down", "Down", "Down", "Down",
                                                               "Down", "Down", "Return"}));
  ASSERT_TRUE(captureUntil([&] { return at(kObjectList.x + 100, 5) != shippedColor("TitleHeader"); }, 10s));

  // 1. Ctrl+N: the scene dialog, its size typed, its OK clicked.
  const auto newProject = [&] {
    ASSERT_NO_FATAL_FAILURE(pressKeys("ctrl+n"));
    xcb_window_t dialog = XCB_WINDOW_NONE;
    ASSERT_TRUE(eventually([&] { return (dialog = x.dialogOver(window)) != XCB_WINDOW_NONE; }, 10s)) << "no dialog";
    ASSERT_TRUE(eventually([&] { return x.focused() == dialog; }, 10s));
    ASSERT_TRUE(xdotool("key ctrl+a type 320"));
    ASSERT_TRUE(xdotool("key Tab ctrl+a type 240"));
    const QImage box = x.capture(dialog);
    ASSERT_TRUE(xdotool("mousemove --window " + std::to_string(dialog) + " " + std::to_string(box.width() - 55) + " " +
                        std::to_string(box.height() - 22) + " click 1"));
    ASSERT_TRUE(eventually([&] { return x.dialogOver(window) == XCB_WINDOW_NONE; }, 10s)) << "the dialog stayed";
  };
  ASSERT_NO_FATAL_FAILURE(newProject());

  // 2. A figure (図形, the sixth of オブジェクトを追加) at the first frame.
  const std::uint32_t layer = shippedColor("Layer");
  ASSERT_NO_FATAL_FAILURE(chooseFromMenuAt(kAreaX + 1, layerY(0), 3,
                                           {"Down", "Right", "Down", "Down", "Down", "Down", "Down", "Return"}));
  ASSERT_TRUE(captureUntil([&] { return at(kAreaX + 30, layerY(0) + 6) != layer; }, 10s)) << "no figure";

  // 3. A blur: right-click the settings panel, フィルタ効果を追加 → ぼかし (the
  // third group) → ぼかし. Its panel follows the figure's 19 rows.
  ASSERT_NO_FATAL_FAILURE(chooseFromMenuAt(kFullSettings.x + 78, settingsRowY(5), 3,
                                           {"Down", "Right", "Down", "Down", "Right", "Return"}));
  EXPECT_TRUE(captureUntil(
      [&] { return at(kFullSettings.x + 150, 40 + 24 + 22 * 19 + 12) != shippedColor("Background"); }, 10s,
      "first_steps.png"))
      << "no blur panel, see first_steps.png";

  // 4. The icon at the right end of 色 (row 17) opens the colour window;
  // a red of its palette is clicked, and the preview's circle turns red.
  ASSERT_TRUE(xdotool("mousemove --window " + id + " " + std::to_string(kFullSettings.x + 89) + " " +
                      std::to_string(menuBar + settingsRowY(17)) + " click 1"));
  const auto red = [](std::uint32_t c) { return (c >> 16 & 0xFF) > 180 && (c >> 8 & 0xFF) < 40 && (c & 0xFF) < 40; };
  int redX = -1, redY = -1;
  ASSERT_TRUE(captureUntil(
      [&] {
        for (int py = kHeight / 2; py < kHeight - 30 && redX < 0; ++py)
          for (int px = kFullSettings.x + 100; px < kWidth - 4 && redX < 0; ++px)
            if (red(at(px, py)) && red(at(px + 2, py + 2))) redX = px + 2, redY = py + 2;
        return redX >= 0;
      },
      10s, "first_steps.png"))
      << "no colour window, see first_steps.png";
  ASSERT_TRUE(xdotool("mousemove --window " + id + " " + std::to_string(redX) + " " + std::to_string(menuBar + redY) +
                      " click 1"));
  // Beside the anchor at the circle's middle.
  const int canvasX = kPreview.x + (kPreview.width - kMeterWidth) / 2 + 20;
  const int canvasY = kPreview.y + (kPreview.height - kPlayerHeight) / 2 + 20;
  EXPECT_TRUE(captureUntil([&] { return red(at(canvasX, canvasY)); }, 30s, "first_steps.png"))
      << "the circle did not turn red, see first_steps.png";

  // 5. X's name → 直線移動(時間制御) (the third movement).
  ASSERT_NO_FATAL_FAILURE(chooseFromMenuAt(kNameButtonX, settingsRowY(0), 1, {"Down", "Down", "Down", "Return"}));

  // Saved (a new project asks where), opened again from its file.
  ASSERT_NO_FATAL_FAILURE(pressKeys("ctrl+s"));
  ASSERT_NO_FATAL_FAILURE(answerDialog(project.string()));
  ASSERT_TRUE(eventually([&] { return fs::exists(project); }, 10s));
  const std::string saved = TestSupport::readFile(project);
  for (const std::string& line : {std::string("effect.name=図形"), std::string("effect.name=ぼかし"),
                                  std::string("X=0.00,0.00,直線移動(時間制御)")})
    EXPECT_NE(saved.find(line), std::string::npos) << line << "\n" << saved;
  const std::size_t colour = saved.find("\r\n色=");
  ASSERT_NE(colour, std::string::npos) << saved;
  const std::uint32_t chosen = static_cast<std::uint32_t>(std::stoul(saved.substr(colour + 6, 6), nullptr, 16));
  EXPECT_TRUE(red(chosen)) << std::hex << chosen;
  // A new project takes its place (it was saved: nothing is asked), and
  // the file opens with the red circle.
  ASSERT_NO_FATAL_FAILURE(newProject());
  const std::uint32_t pastEnd = shippedColor("LayerDisable");
  const auto hasObject = [&] {
    const std::uint32_t c = at(kAreaX + 30, layerY(0) + 6);
    return c != layer && c != pastEnd;
  };
  ASSERT_TRUE(captureUntil([&] { return !hasObject() && !red(at(canvasX, canvasY)); }, 30s)) << "the project stayed";
  ASSERT_NO_FATAL_FAILURE(pressKeys("ctrl+o"));
  ASSERT_NO_FATAL_FAILURE(answerDialog(project.string()));
  ASSERT_TRUE(captureUntil([&] { return hasObject() && red(at(canvasX, canvasY)); }, 30s,
                           "first_steps.png"))
      << "not opened again, see first_steps.png";

  // Exported: the file menu's output sub-menu, its second entry (PNG).
  ASSERT_NO_FATAL_FAILURE(chooseFromMenu(24, menuBar / 2, 1, {"Up", "Up", "Up", "Right", "Down", "Return"}));
  ASSERT_NO_FATAL_FAILURE(answerDialog(still.string()));
  ASSERT_TRUE(eventually([&] { return fs::exists(still); }, 60s)) << "no still";
  ASSERT_TRUE(captureUntil([&] { return at(kWidth / 2, kHeight - 4) == shippedColor("Footer"); }, 60s))
      << "the export did not end";
  const fs::path rgb = folder / "film.rgb";
  TestSupport::runFfmpeg({"-i", still.string(), "-f", "rawvideo", "-pix_fmt", "rgb24", rgb.string()});
  const std::string pixels = TestSupport::readFile(rgb);
  ASSERT_EQ(pixels.size(), 320u * 240 * 3);
  const auto pixel = [&](int px, int py) {
    const auto* p = reinterpret_cast<const unsigned char*>(&pixels[(static_cast<std::size_t>(py) * 320 + px) * 3]);
    return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
  };
  EXPECT_TRUE(near(pixel(160, 120), chosen)) << std::hex << pixel(160, 120);
  EXPECT_EQ(pixel(5, 5), 0u) << "the corner is not black";
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
}

// A dialog over the main window, titled as given, closed with Escape.
void expectDialogTitled(XServer& x, xcb_window_t window, const std::string& title) {
  xcb_window_t dialog = XCB_WINDOW_NONE;
  ASSERT_TRUE(eventually([&] { return (dialog = x.dialogOver(window)) != XCB_WINDOW_NONE; }, 10s)) << "no dialog";
  EXPECT_TRUE(eventually([&] { return x.title(dialog) == title; }, 10s)) << x.title(dialog);
  ASSERT_TRUE(xdotool("mousemove --window " + std::to_string(dialog) + " 5 5 click 1 key Escape"));
  EXPECT_TRUE(eventually([&] { return x.dialogOver(window) == XCB_WINDOW_NONE; }, 10s)) << "still open";
}

// The toolkit's own dialogs speak the interface's language: the project
// file dialog (Ctrl+O), which gets no title from the program, is titled by
// the toolkit, in Japanese.
TEST_F(Display, TheToolkitsOwnDialogsSpeakTheInterfacesLanguage) {
  ASSERT_NO_FATAL_FAILURE(start({}, panelData(folder), "Tavren Montax2"));
  ASSERT_TRUE(captureUntil([] { return true; }, 30s));
  ASSERT_NO_FATAL_FAILURE(pressKeys("ctrl+o"));
  ASSERT_NO_FATAL_FAILURE(expectDialogTitled(x, window, "開く"));
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
}

// A data folder for the language test: the window at the test's size and
// Enter confirming dialogs.
fs::path languageData(const TestSupport::TempDir& folder) {
  const fs::path appData = folder / "share" / "tavren2";
  fs::create_directories(appData);
  std::ofstream(appData / "tavren2.ini", std::ios::binary)
      << "[Window]\r\nx=0\r\ny=0\r\nw=" << kWidth << "\r\nh=" << kHeight << "\r\nzoom=0\r\n"
      << "[Edit]\r\nEnableEnterSubmit=1\r\n";
  return folder / "share";
}

// The menu bar and the scene list's title strip of a capture.
QImage menuBarOf(const QImage& shot, int menuBar) { return shot.copy(0, 0, shot.width(), menuBar); }
QImage sceneListTitleOf(const QImage& shot, int menuBar) {
  return shot.copy(kSceneList.x, menuBar + kSceneList.y, kSceneList.width, 20);
}

// The shipped English chosen in the language dialog, and "Default" chosen
// back: the menu bar, a side panel's title and the toolkit's own file
// dialog turn English, then Japanese again, drawn exactly as before.
TEST_F(Display, TheShippedLanguageIsChosenAndTheJapaneseComesBack) {
  ASSERT_NO_FATAL_FAILURE(start({}, languageData(folder), "Tavren Montax2"));
  // The pointer rests off the window, so that nothing is drawn hovered.
  const auto pointerAway = [] { return xdotool("mousemove 1500 900"); };
  ASSERT_TRUE(pointerAway());
  ASSERT_TRUE(captureUntil([&] { return at(kWidth / 2, kHeight - 4) == shippedColor("Footer"); }, 30s));
  const QImage japaneseBar = menuBarOf(shot, menuBar), japaneseTitle = sceneListTitleOf(shot, menuBar);

  // From the file menu two to the left (wrapping) is the Settings menu;
  // its last item opens the language dialog, where the key moves the
  // choice and Enter confirms.
  const auto chooseLanguage = [&](const char* key, const std::string& dialogTitle) {
    ASSERT_TRUE(xdotool("mousemove --window " + id + " 24 " + std::to_string(menuBar / 2) + " click 1"));
    ASSERT_TRUE(eventually([&] { return x.menuCount() == 1; }, 10s)) << "the file menu did not open";
    for (const char* step : {"Left", "Left", "Up", "Return"}) ASSERT_TRUE(xdotool(std::string("key ") + step));
    xcb_window_t dialog = XCB_WINDOW_NONE;
    ASSERT_TRUE(eventually([&] { return (dialog = x.dialogOver(window)) != XCB_WINDOW_NONE; }, 10s)) << "no dialog";
    EXPECT_TRUE(eventually([&] { return x.title(dialog) == dialogTitle; }, 10s)) << x.title(dialog);
    ASSERT_TRUE(eventually([&] { return x.focused() == dialog; }, 10s)) << "the dialog has no focus";
    ASSERT_TRUE(xdotool(std::string("key ") + key + " Return"));
    ASSERT_TRUE(eventually([&] { return x.dialogOver(window) == XCB_WINDOW_NONE; }, 10s)) << "the dialog stayed";
    ASSERT_TRUE(pointerAway());
  };

  // "Default" is first, the shipped English second.
  ASSERT_NO_FATAL_FAILURE(chooseLanguage("Down", "言語の設定"));
  EXPECT_TRUE(captureUntil(
      [&] { return menuBarOf(shot, menuBar) != japaneseBar && sceneListTitleOf(shot, menuBar) != japaneseTitle; }, 10s,
      "english.png"))
      << "still Japanese, see english.png";
  ASSERT_NO_FATAL_FAILURE(pressKeys("ctrl+o"));
  ASSERT_NO_FATAL_FAILURE(expectDialogTitled(x, window, "Open"));

  ASSERT_NO_FATAL_FAILURE(chooseLanguage("Up", "Language settings"));
  EXPECT_TRUE(captureUntil(
      [&] { return menuBarOf(shot, menuBar) == japaneseBar && sceneListTitleOf(shot, menuBar) == japaneseTitle; }, 10s,
      "japanese.png"))
      << "not drawn as before, see japanese.png";
  ASSERT_NO_FATAL_FAILURE(pressKeys("ctrl+o"));
  ASSERT_NO_FATAL_FAILURE(expectDialogTitled(x, window, "開く"));
  ASSERT_NO_FATAL_FAILURE(closeCleanly());
}


}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <tavren2> <artifact folder>\n", argv[0]);
    return 2;
  }
  g_program = argv[1];
  g_artifacts = argv[2];
  if (const char* scale = std::getenv("TAVREN_TIMEOUT_SCALE")) g_timeScale = std::max(1, std::atoi(scale));
  return RUN_ALL_TESTS();
}

// Scripts in whole frames: custom objects, animation effects and the script
// control run by the video worker, with what rendering gives them (the
// scene's size, the object's output for drawing into buffers, other layers'
// objects, the frame's sound).
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "edit/object.h"
#include "edit/scene.h"
#include "edit/shown_frames.h"
#include "effect/effect_items.h"
#include "effect/script_effect.h"
#include "effects/camera_control.h"
#include "media/gpu_image.h"
#include "media_files.h"
#include "render/render_operations.h"
#include "script_frame_fixture.h"
#include "system/file.h"
#include "system/text.h"

namespace ScriptTest {
namespace {

constexpr std::array<float, 4> kEmpty = {0, 0, 0, 0};
constexpr std::array<float, 4> kRed = {1, 0, 0, 1};
constexpr std::array<float, 4> kGreen = {0, 1, 0, 1};
constexpr std::array<float, 4> kBlue = {0, 0, 1, 1};

// A red square half the scene's size, in its centre.
const char kSquare[] = "obj.load('plane', obj.screen_w / 2, obj.screen_h / 2, 0xff0000)\n";

class FrameTest : public ScriptFrameTest {
 protected:
  // The messages the scripts logged with debug_print, in order.
  std::vector<std::string> printed() {
    std::vector<std::string> out;
    for (const auto& entry : log_.ofType("SCRIPT")) out.push_back(entry.message);
    return out;
  }
  std::vector<std::string> warnings(const std::string& tag) {
    std::vector<std::string> out;
    for (const auto& entry : log_.ofType("WARN"))
      if (entry.tag == tag) out.push_back(entry.message);
    return out;
  }
};

TEST_P(FrameTest, ACustomObjectShowsWhatItsScriptLeavesAtTheSceneSize) {
  start({{"square.obj2", kSquare},
         {"fields.obj2",
          "debug_print(obj.screen_w .. ',' .. obj.screen_h .. ',' .. obj.layer .. ',' .. obj.frame .. ',' .."
          " obj.totalframe .. ',' .. obj.framerate)"}});
  addObject(L"square", 1);
  addObject(L"fields", 2);
  const std::vector<float> frame = renderFrame(3);
  expectColor(at(frame, 16, 16), kRed);
  expectColor(at(frame, 8, 8), kRed);
  expectColor(at(frame, 7, 7), kEmpty);
  expectColor(at(frame, 24, 24), kEmpty);
  EXPECT_EQ(printed(), std::vector<std::string>{"32,32,3,3,100,30"});
}

TEST_P(FrameTest, AnimationEffectsMoveAndChangeTheObjectAndAFailureHidesItThatFrame) {
  start({{"square.obj2", kSquare},
         {"shift.anm2", "--track0:Shift,0,100,8\nobj.ox = obj.ox + obj.track0\n"},
         {"broken.anm2", "if obj.frame == 1 then error('broken') end\n"}});
  auto object = addObject(L"square", 1);
  addFilter(*object, L"shift");
  std::vector<float> frame = renderFrame(0);
  expectColor(at(frame, 20, 16), kRed);
  expectColor(at(frame, 10, 16), kEmpty, "moved right by track0");
  addFilter(*object, L"broken");
  expectColor(at(renderFrame(1), 20, 16), kEmpty);
  const auto lines = warnings("Effect::ScriptFilter::filterVideo");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("script exception: "), std::string::npos);
  EXPECT_NE(lines[0].find("broken"), std::string::npos);
  expectColor(at(renderFrame(2), 20, 16), kRed, "drawn again the next frame");
}

TEST_P(FrameTest, ACustomObjectsEffectCallRunsTheFiltersThatFollowIt) {
  const auto widen = [](int by) { return "obj.load('plane', obj.w + " + std::to_string(by) + ", obj.h, 0x00ff00)\n"; };
  start({{"effected.obj2", "obj.load('plane', 8, 8, 0xff0000)\nobj.effect()\ndebug_print(obj.w .. 'x' .. obj.h)\n"},
         {"wider.anm2", widen(4)},
         {"more.anm2", widen(2)}});
  auto object = addObject(L"effected", 1);
  addFilter(*object, L"wider");
  addObject(L"more", 2);
  const std::vector<float> frame = renderFrame();
  EXPECT_EQ(printed(), std::vector<std::string>{"14x8"}) << "its own filter, then the filter object's";
  expectColor(at(frame, 16, 16), kGreen);
}

// A script in a folder whose name is not UTF-8 (written on a system of
// another code page) reaches the files beside it: by the folder that
// obj.getinfo gives, by require, by obj.load, and by a file parameter.
TEST_P(FrameTest, AScriptInAFolderWhoseNameIsNotUtf8OpensTheFilesBesideIt) {
  const std::string folder = "\x83\x65\x83\x58\x83\x67";
  start({{folder + "/beside.obj2",
          "--file@path:Path\n"
          "local dir = obj.getinfo('script_path')\n"
          "local f = io.open(dir .. 'data.txt', 'rb')\n"
          "debug_print(f and f:read('*a') or 'no file')\n"
          "debug_print(require('helper'))\n"
          "obj.load('image', dir .. 'picture.bmp')\n"
          "debug_print(obj.w)\n"
          "local g = io.open(path, 'rb')\n"
          "debug_print(g and g:read('*a') or 'no file')\n"},
         {folder + "/helper.lua", "return 'required'"}});
  TestSupport::writeFile(scriptFolder() / folder / "data.txt", "beside");
  TestSupport::writeFile(scriptFolder() / folder / "picture.bmp",
                         PluginTest::buildBmp(3, 1, 24, {std::string("\xff\0\0\0\xff\0\0\0\xff", 9)}));
  auto object = addObject(L"beside", 0);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    const std::wstring data = System::fromNativePath((scriptFolder() / folder / "data.txt").string());
    auto& effect = dynamic_cast<Effect::ScriptEffect&>(*object->effects.at(0));
    effect.findVariable("@local path")->to<Effect::EffectItemFile>().path = data;
  }
  renderFrame();
  EXPECT_EQ(printed(), (std::vector<std::string>{"beside", "required", "3", "beside"}));
}

TEST_P(FrameTest, TheScriptControlRunsItsTextWithoutModules) {
  start({{"square.obj2", kSquare}});
  auto object = addObject(L"square", 1);
  auto& control = addFilter(*object, L"スクリプト制御");
  const auto script = [&](const wchar_t* text) { control.items.at(0)->to<Effect::EffectItemText>().value = text; };
  script(L"");
  expectColor(at(renderFrame(), 16, 16), kRed, "an empty text passes the image");
  script(L"if io == nil and package == nil and require == nil then obj.alpha = 0.5 end");
  expectColor(at(renderFrame(), 16, 16), {0.5f, 0, 0, 0.5f});
  script(L"obj.load('plane', 4, 4, 0x00ff00)");
  const std::vector<float> frame = renderFrame();
  expectColor(at(frame, 16, 16), kGreen);
  expectColor(at(frame, 12, 12), kEmpty);
}

TEST_P(FrameTest, DrawingIntoATemporaryBufferUsesTheObjectsOutput) {
  start({{"buffer.obj2",
          "obj.setoption('drawtarget', 'tempbuffer', obj.screen_w, obj.screen_h)\n"
          "obj.load('plane', 8, 8, 0x0000ff)\n"
          "obj.draw(-8, 0)\n"
          "obj.drawpoly(4, -4, 0, 12, -4, 0, 12, 4, 0, 4, 4, 0)\n"
          "obj.load('tempbuffer')\n"}});
  addObject(L"buffer", 1);
  const std::vector<float> frame = renderFrame();
  expectColor(at(frame, 8, 16), kBlue, "the image drawn left of the centre");
  expectColor(at(frame, 16, 16), kEmpty);
  expectColor(at(frame, 24, 16), kBlue, "the polygon right of it");
}

TEST_P(FrameTest, DrawingIntoTheFrameReplacesTheObjectsOwnDrawing) {
  start({{"twice.obj2",
          "obj.load('plane', 4, 4, 0x00ff00)\n"
          "obj.draw(-8, 0)\n"
          "obj.draw(8, 0)\n"},
         {"poly.obj2",
          "obj.load('plane', 4, 4, 0xff0000)\n"
          "obj.drawpoly({{-16, -16, 0, 0, -16, 0, 0, 0, 0, -16, 0, 0, 0, 0, 4, 0, 4, 4, 0, 4}})\n"
          "obj.drawpoly({{0, 0, 0, 0, 0, 1, 1}, {16, 0, 0, 0, 0, 1, 1}, {16, 16, 0, 0, 0, 1, 1}}, 3)\n"}});
  addObject(L"twice", 1);
  std::vector<float> frame = renderFrame();
  expectColor(at(frame, 8, 16), kGreen);
  expectColor(at(frame, 24, 16), kGreen);
  expectColor(at(frame, 16, 16), kEmpty, "not drawn a third time by the output");
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    section.getScene().clearAll();
  }
  addObject(L"poly", 1);
  frame = renderFrame();
  expectColor(at(frame, 4, 4), kRed, "the textured quad of the top-left quarter");
  expectColor(at(frame, 28, 20), kBlue, "the coloured triangle below the diagonal");
  expectColor(at(frame, 20, 28), kEmpty, "above the diagonal");
  expectColor(at(frame, 8, 24), kEmpty, "not drawn again by the output");
}

TEST_P(FrameTest, LoadingAnotherLayersObjectRunsItsInputOnItsOwn) {
  start({{"square.obj2", kSquare}, {"copy.obj2", "obj.load('layer', 2)\nobj.ox = 8\n"},
         {"none.obj2", "obj.load('layer', 5)\ndebug_print(tostring(obj.w))\n"}});
  addObject(L"square", 1);
  addObject(L"copy", 2);
  addObject(L"none", 3);
  const std::vector<float> frame = renderFrame();
  expectColor(at(frame, 20, 16), kRed);
  expectColor(at(frame, 26, 16), kRed, "the copy, moved right");
  EXPECT_EQ(printed(), std::vector<std::string>{"0"}) << "an empty layer loads nothing";
}

TEST_P(FrameTest, TheFramesSoundIsReadAtTheScenesRate) {
  start({{"sound.obj2",
          "local n, rate = obj.getaudio(nil, 'audiobuffer', 'pcm', 100)\n"
          "debug_print(tostring(n) .. ',' .. tostring(rate))\n"
          "local m, _, t = obj.getaudio(nil, 'tone.wav', 'pcm')\n"
          "debug_print(m .. ',' .. t[1] .. ',' .. t[m])\n"
          "debug_print(select('#', obj.getaudio(nil, 'missing.wav', 'pcm')))\n"}});
  // A second of both channels at a quarter of full scale.
  TestSupport::writeFile(scriptFolder() / "tone.wav",
                         PluginTest::buildWav(PluginTest::waveFormat(1, 2, 48000, 16),
                                              PluginTest::pcm16(std::vector<std::int16_t>(2 * 48000, 8192))));
  addObject(L"sound", 1);
  renderFrame(3);
  EXPECT_EQ(printed(), (std::vector<std::string>{"100,48000", "1600,16384,16384", "0"}));
}

TEST_P(FrameTest, AnErrorRaisedInsideAFunctionLeavesThePluginFreeForTheNextRun) {
  start({{"bad.obj2", "obj.load('plane', 4, 4)\nobj.getpixel('x')\n"}, {"square.obj2", kSquare}});
  auto bad = addObject(L"bad", 1);
  expectColor(at(renderFrame(), 16, 16), kEmpty);
  expectColor(at(renderFrame(), 16, 16), kEmpty);
  EXPECT_EQ(warnings("Effect::ScriptInput::inputVideo").size(), 2u) << "logged once a frame";
  addObject(L"square", 2);
  expectColor(at(renderFrame(), 16, 16), kRed);
  auto& lua = static_cast<Plugin::LuaBase&>(*Plugin::ScriptService::Get()->findScriptPlugin(GetParam()));
  EXPECT_EQ(lua.getDepth(), 0);
}

// Two objects of one script failing alike are told apart in the log: the
// failure's line names its object as its box does.
TEST_P(FrameTest, AFailuresLogLineNamesItsObject) {
  start({{"broken.obj2", "error('broken')\n"}});
  const auto first = addObject(L"broken", 1, 0, 9);
  const auto second = addObject(L"broken", 4, 0, 19);
  renderFrame(0);
  std::vector<std::string> lines = printed();
  ASSERT_EQ(lines.size(), 2u);
  std::sort(lines.begin(), lines.end());
  const std::string names[] = {"Layer2 : broken [1 - 10] : broken\r\n", "Layer5 : broken [1 - 20] : broken\r\n"};
  EXPECT_EQ(System::toUtf8(Edit::shownObjectWithFrames(*first)), "Layer2 : broken [1 - 10]");
  EXPECT_EQ(System::toUtf8(Edit::shownObjectWithFrames(*second)), "Layer5 : broken [1 - 20]");
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(lines[i].rfind(names[i], 0), 0u) << lines[i];
}

TEST_P(FrameTest, ASceneChangeScriptDrawsThePictureFromBeforeWithItsProgress) {
  start({{"red.obj2", "obj.load('plane', obj.screen_w, obj.screen_h, 0xff0000)\n"},
         {"green.obj2", "obj.load('plane', obj.screen_w, obj.screen_h, 0x00ff00)\n"},
         {"fade.scn2",
          "debug_print(obj.w .. ',' .. string.format('%.3f', obj.getvalue('scenechange')))\n"
          "obj.alpha = 1 - obj.getvalue('scenechange')\nobj.draw()\n"}});
  addObject(L"red", 0, 0, 9);
  addObject(L"green", 0, 10, 99);
  addObject(L"fade", 1, 10, 19);
  expectColor(at(renderFrame(10), 5, 5), {0.9f, 0.1f, 0, 1}, "nine tenths of the red picture left");
  expectColor(at(renderFrame(14), 5, 5), {0.5f, 0.5f, 0, 1});
  expectColor(at(renderFrame(19), 5, 5), kGreen, "only the current picture on the last frame");
  EXPECT_EQ(printed(), (std::vector<std::string>{"32,0.100", "32,0.500", "32,1.000"}));
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    section.getScene().clearAll();
  }
  addObject(L"fade", 0, 0, 9);
  renderFrame(3);
  EXPECT_EQ(warnings("Effect::SceneChangeScript::controlVideo"), std::vector<std::string>{"no before frame buffer"})
      << "nothing above the first layer";
}

// The camera control looks from (0, 0, -1024) with a focal distance of 1024,
// so the square at z = 0 is drawn 1:1 unless a camera script moves it.
TEST_P(FrameTest, CameraScriptsChangeTheCameraTheirScopeIsSeenThrough) {
  const std::string probe = "local c = obj.getoption('camera_param')\n"
                            "local function n(v) return string.format('%g', v + 0) end\n"
                            "debug_print(table.concat({n(c.x), n(c.y), n(c.z), n(c.tx), n(c.ty), n(c.tz),"
                            " n(c.ux), n(c.uy), n(c.uz), n(c.rz), n(c.d)}, ','))\n";
  start({{"square.obj2", kSquare}, {"probe.obj2", std::string(kSquare) + probe},
         {"far.cam2", probe + "c.z = c.z * 2\nobj.setoption('camera_param', c)\n"},
         {"near.cam2", "local c = obj.getoption('camera_param')\nc.d = c.d * 2\nobj.setoption('camera_param', c)\n"}});
  const struct {
    const wchar_t* script;  // on the layer after the camera
    std::int32_t inside, outside;  // columns of the middle row
  } cases[] = {{nullptr, 8, 7}, {L"far", 12, 10}, {L"near", 1, -1}};
  for (const auto& c : cases) {
    {
      Edit::UpdateSection section = edit().beginUpdate();
      section.layersChanged = 1;
      section.getScene().clearAll();
    }
    addObject(Effect::CameraControl::kName, 0);
    if (c.script != nullptr) addObject(c.script, 1);
    addObject(L"square", 2);
    const std::vector<float> frame = renderFrame();
    const std::string what = c.script != nullptr ? System::toUtf8(c.script) : "no script";
    expectColor(at(frame, c.inside, 16), kRed, what.c_str());
    expectColor(at(frame, 31 - c.inside, 16), kRed, what.c_str());
    if (c.outside >= 0) expectColor(at(frame, c.outside, 16), kEmpty, what.c_str());
  }

  // The camera script reads the camera's own values (the up vector
  // pointing up the picture); what it sets lasts for the rest of the frame
  // and the next frame starts from the items again.
  log_.clear();
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    section.getScene().clearAll();
  }
  addObject(Effect::CameraControl::kName, 0);
  addObject(L"far", 1);
  addObject(L"probe", 2);
  renderFrame(0);
  renderFrame(1);
  const std::string own = "0,0,-1024,0,0,0,0,-1,0,0,1024";
  const std::string moved = "0,0,-2048,0,0,0,0,-1,0,0,1024";
  EXPECT_EQ(printed(), (std::vector<std::string>{own, moved, own, moved}));

  // Outside a camera's scope there is no camera to read.
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    section.getScene().clearAll();
  }
  addObject(L"probe", 0);
  expectColor(at(renderFrame(), 16, 16), kEmpty, "the failed script draws nothing");
  const auto lines = warnings("Effect::ScriptInput::inputVideo");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("no camera control"), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, FrameTest, ::testing::Values("lua", "luaJIT"));

// Every script here names its own language.
using TwoThreadTest = FrameTest;

// A Lua object that runs a LuaJIT filter and a LuaJIT object that runs a Lua
// filter, on two threads at once: each thread holds one plugin and asks for
// the other.
TEST_P(TwoThreadTest, ObjectsOfBothLibrariesRenderAtOnceEachRunningTheOthersFilter) {
  // Each filter run widens the image by a pixel.
  const std::string filter = "\nlocal t = {} for k = 1, 100 do t[k] = k * k end obj.load('plane', obj.w + 1, obj.h, 0xffffff)\n";
  start({{"lua_obj.obj2", "--script:lua\nobj.load('plane', 8, 8, 0xff0000)\nfor i = 1, 4 do obj.effect('jit_fx') end\n"},
         {"jit_obj.obj2",
          "--script:luaJIT\nobj.load('plane', 8, 8, 0x00ff00)\nfor i = 1, 4 do obj.effect('lua_fx') end\n"},
         {"jit_fx.anm2", "--script:luaJIT" + filter},
         {"lua_fx.anm2", "--script:lua" + filter}});
  const std::shared_ptr<Edit::Object> objects[] = {addObject(L"lua_obj", 0), addObject(L"jit_obj", 1)};
  int drawn[2] = {0, 0};
  const auto work = [&](int which) {
    Render::RenderObject context;
    context.scene = edit().getCurrentScene();
    context.layer = which;
    context.scopeObjects = std::make_shared<std::vector<std::shared_ptr<Edit::Object>>>(1, objects[which]);
    Render::setCurrentObject(context, objects[which]);
    for (int i = 0; i < 50; ++i) {
      Render::RenderObject run = context;
      const std::unique_ptr<Media::ResourceBuffer> image = objects[which]->effects.front()->inputVideo(run);
      if (image != nullptr && image->width == 12) ++drawn[which];
    }
  };
  std::thread lua(work, 0);
  std::thread jit(work, 1);
  lua.join();
  jit.join();
  EXPECT_EQ(drawn[0], 50);
  EXPECT_EQ(drawn[1], 50);
  EXPECT_TRUE(log_.ofType("WARN").empty()) << log_.ofType("WARN").front().message;
  for (const char* language : {"lua", "luaJIT"})
    EXPECT_EQ(static_cast<Plugin::LuaBase&>(*Plugin::ScriptService::Get()->findScriptPlugin(language)).getDepth(), 0);
  expectColor(at(renderFrame(), 16, 16), {1, 1, 1, 1}, "a whole frame after them");
}

INSTANTIATE_TEST_SUITE_P(OwnLanguages, TwoThreadTest, ::testing::Values("lua"));

}  // namespace
}  // namespace ScriptTest

// The status footer: the footer texts expanded from their templates at
// scene, frame and object notices, and the main window's title.
#include <gtest/gtest.h>

#include "component/status_component.h"
#include "panel_fixture.h"
#include "support/test_support.h"
#include "window/window_footer.h"

namespace {

class StatusFooterTest : public PanelTest::PanelFixture {
 protected:
  StatusFooterTest() {
    status_.leftTemplate = L"{CurrentFrame}/{TotalFrame}";
    status_.rightTemplate = L"{CurrentTime} {TotalTime}";
  }
  Event::EventService& events() { return *Event::EventService::Get(); }
  const std::wstring& left() { return service().getFooter()->leftText; }
  const std::wstring& right() { return service().getFooter()->rightText; }

  Component::StatusComponent status_;
};

TEST_F(StatusFooterTest, FramesAndTimesFollowTheCursorAndTheLength) {
  place(L"図形", 0, 0, 299);
  events().onChangeScene(0);
  EXPECT_EQ(left(), L"1/300");
  EXPECT_EQ(right(), L"00:00:00.00 00:00:09.96");
  edit().setCurrentFrame(299);
  EXPECT_EQ(left(), L"300/300");
  EXPECT_EQ(right(), L"00:00:09.96 00:00:09.96");
  // A longer scene shows at the next object notice.
  place(L"図形", 1, 0, 599);
  events().onUpdateObject(nullptr);
  EXPECT_EQ(left(), L"300/600");
  // A repeated notice changes nothing.
  service().getFooter()->leftText = L"kept";
  events().onChangeFrame(299);
  EXPECT_EQ(left(), L"kept");
}

TEST_F(StatusFooterTest, SceneValuesAndUnknownVariables) {
  Edit::Scene& s = scene();
  s.name = L"本編";
  s.width = 1280, s.height = 720, s.rate = 30000, s.scale = 1001, s.audioRate = 44100;
  status_.leftTemplate = L"{SceneName} {Resolution} {FrameRate} {SamplingRate} {Speed}|{}|{open";
  TestSupport::LogCapture log;
  events().onChangeScene(0);
  EXPECT_EQ(left(), L"本編 1280x720 29.97003fps 44.1khz |{}|{open");
  events().onChangeScene(0);
  std::size_t warnings = 0;
  for (const auto& entry : log.entries())
    if (entry.type == "WARN" && entry.message == "invalid footer text variable. {Speed}") ++warnings;
  EXPECT_EQ(warnings, 2u) << "once per update";
  // A long text is cut at 15 characters.
  s.width = 2000000000, s.height = 2000000000;
  events().onChangeScene(0);
  EXPECT_EQ(status_.resolution, L"2000000000x2000");
}

TEST_F(StatusFooterTest, TheTitleIsTheProjectFileName) {
  status_.leftTemplate = L"[{ProjectName}]";
  events().onChangeScene(0);
  EXPECT_EQ(service().title, L"Tavren Montax2");
  EXPECT_EQ(left(), L"[]");
  edit().project.path = L"/work/demo.tvp2";
  events().onChangeScene(0);
  EXPECT_EQ(service().title, L"demo.tvp2");
  EXPECT_EQ(left(), L"[demo]");
}

}  // namespace

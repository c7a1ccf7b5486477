// The rules of an object's effect chain.
#include <gtest/gtest.h>

#include "edit/fixture.h"

namespace EditTest {
namespace {

using Names = std::vector<std::wstring>;

class EffectChainTest : public EditFixture {
 protected:
  Effect::EffectDefine& define(const wchar_t* name) { return registry().findEffect(name); }
  // A chain built by adding the named effects in order.
  std::shared_ptr<Edit::Object> chain(std::initializer_list<const wchar_t*> names) {
    auto object = std::make_shared<Edit::Object>(0, 10, -1);
    for (const wchar_t* name : names) object->setEffectByDefine(define(name));
    return object;
  }
  std::string refusal(Edit::Object& object, const wchar_t* name) {
    const Names before = chainNames(object);
    const std::string text = TestSupport::exceptionText([&] { object.setEffectByDefine(define(name)); });
    EXPECT_EQ(chainNames(object), before) << "a refusal leaves the chain alone";
    return text.substr(0, text.find('\n'));
  }
};

TEST_F(EffectChainTest, InputsBringTheirOutput) {
  EXPECT_EQ(chainNames(*chain({Figure::kName})), (Names{Figure::kName, VideoOutput::kName}));
  EXPECT_EQ(chainNames(*chain({FrameBuffer::kName})), (Names{FrameBuffer::kName, SimpleOutput::kName}));
  EXPECT_EQ(chainNames(*chain({AudioFile::kName})), (Names{AudioFile::kName, AudioOutput::kName}));
  EXPECT_EQ(chainNames(*chain({MovieFile::kName})), (Names{MovieFile::kName, MovieOutput::kName}));
}

TEST_F(EffectChainTest, FiltersFitTheObjectsClass) {
  const auto video = chain({Figure::kName, Blur::kName});
  EXPECT_EQ(video->effects.size(), 3u);
  EXPECT_EQ(refusal(*video, Echo::kName), "different effect type.");
  EXPECT_EQ(refusal(*video, Light::kName), "different effect type.");
  EXPECT_EQ(video->setEffectByDefine(define(Fade::kName)), 3u);

  const auto camera = chain({CameraControl::kName});
  EXPECT_EQ(refusal(*camera, Blur::kName), "different effect type.");
  EXPECT_EQ(camera->setEffectByDefine(define(Light::kName)), 1u);

  const auto filters = chain({Echo::kName, Fade::kName});
  EXPECT_EQ(chainNames(*filters), (Names{Echo::kName, Fade::kName}));
  EXPECT_EQ(refusal(*filters, Blur::kName), "different effect type.") << "the first filter sets the class";
}

TEST_F(EffectChainTest, ReplacingTheInput) {
  const auto object = chain({Figure::kName, Blur::kName});
  const auto first = object->effects[0];
  EXPECT_EQ(object->setEffectByDefine(define(Figure::kName)), 0u);
  EXPECT_EQ(object->effects[0], first) << "the same input changes nothing";

  EXPECT_EQ(object->setEffectByDefine(define(FrameBuffer::kName)), 0u);
  EXPECT_EQ(chainNames(*object), (Names{FrameBuffer::kName, VideoOutput::kName, Blur::kName}));
  // Its output and filters would not suit an audio input.
  EXPECT_EQ(refusal(*object, AudioFile::kName), "different filter effect type.");
  EXPECT_EQ(refusal(*chain({Blur::kName}), Figure::kName), "different effect type.");
}

TEST_F(EffectChainTest, Outputs) {
  EXPECT_EQ(refusal(*chain({Blur::kName}), VideoOutput::kName), "different effect type.");
  EXPECT_EQ(refusal(*chain({}), VideoOutput::kName), "not exist input effect.");
  EXPECT_EQ(chainNames(*chain({ParticleOutput::kName})), (Names{Figure::kName, ParticleOutput::kName}));
  EXPECT_EQ(refusal(*chain({AudioFile::kName}), VideoOutput::kName), "different effect type.");

  const auto object = chain({Figure::kName, Blur::kName});
  const auto output = object->effects[1];
  EXPECT_EQ(object->setEffectByDefine(define(VideoOutput::kName)), 1u);
  EXPECT_EQ(object->effects[1], output);
  EXPECT_EQ(object->setEffectByDefine(define(ParticleOutput::kName)), 1u);
  EXPECT_EQ(chainNames(*object), (Names{Figure::kName, ParticleOutput::kName, Blur::kName}));
}

TEST_F(EffectChainTest, Controls) {
  const auto group = chain({GroupControl::kName});
  EXPECT_EQ(group->control, 1);
  EXPECT_EQ(refusal(*group, CameraControl::kName), "can not change control effect.");
  EXPECT_EQ(refusal(*chain({Figure::kName}), GroupControl::kName), "can not change control effect.");

  const auto change = chain({SceneChange::kName});
  EXPECT_EQ(change->control, 0);
  EXPECT_EQ(refusal(*change, Fade::kName), "different effect type.");
  change->effects.push_back(define(Fade::kName).createEffect());
  change->normalizeEffectList();
  EXPECT_EQ(change->effects.size(), 2u) << "a kept media-3 filter on a scene change stays";
  EXPECT_EQ(change->setEffectByDefine(define(GroupControl::kName)), 0u);
  EXPECT_EQ(chainNames(*change), (Names{GroupControl::kName}));
  EXPECT_EQ(change->control, 1);
}

TEST_F(EffectChainTest, NormalizationDropsMisfitsAndAddsTheOutput) {
  const auto object = std::make_shared<Edit::Object>(0, 10, -1);
  object->effects = {define(Figure::kName).createEffect(), define(VideoOutput::kName).createEffect(),
                     define(Echo::kName).createEffect(), define(Fade::kName).createEffect()};
  object->normalizeEffectList();
  EXPECT_EQ(chainNames(*object), (Names{Figure::kName, VideoOutput::kName, Fade::kName}));

  object->effects = {define(Figure::kName).createEffect()};
  object->normalizeEffectList();
  EXPECT_EQ(chainNames(*object), (Names{Figure::kName, VideoOutput::kName}));

  // A chain that lost its output gets one in front of its filters.
  object->effects = {define(Figure::kName).createEffect(), define(Blur::kName).createEffect()};
  object->normalizeEffectList();
  EXPECT_EQ(chainNames(*object), (Names{Figure::kName, VideoOutput::kName, Blur::kName}));
}

TEST_F(EffectChainTest, FiltersMoveAmongFilters) {
  const auto object = chain({Figure::kName, Blur::kName, Glow::kName, Fade::kName});
  const auto blur = object->effects[2].get();
  const auto fade = object->effects[4].get();
  object->moveUpEffect(blur);
  object->moveUpEffect(object->effects[1].get());
  EXPECT_EQ(chainNames(*object), (Names{Figure::kName, VideoOutput::kName, Blur::kName, Glow::kName, Fade::kName}));
  object->moveDownEffect(blur);
  object->moveDownEffect(fade);
  EXPECT_EQ(chainNames(*object), (Names{Figure::kName, VideoOutput::kName, Glow::kName, Blur::kName, Fade::kName}));
  object->moveUpEffect(fade);
  EXPECT_EQ(chainNames(*object), (Names{Figure::kName, VideoOutput::kName, Glow::kName, Fade::kName, Blur::kName}));
}

TEST_F(EffectChainTest, NewFilterGoesAfterItsReference) {
  const auto object = chain({Figure::kName, Blur::kName, Glow::kName});
  const auto blur = object->effects[2];
  object->setEffectByDefine(define(Fade::kName));
  object->insertEffectAfter(object->effects.back().get(), blur.get());
  EXPECT_EQ(chainNames(*object), (Names{Figure::kName, VideoOutput::kName, Blur::kName, Fade::kName, Glow::kName}));

  const auto other = chain({Figure::kName});
  object->setEffectByDefine(define(Fade::kName));
  object->insertEffectAfter(object->effects.back().get(), other->effects[0].get());
  EXPECT_EQ(chainNames(*object)[2], Fade::kName) << "an unknown reference makes it the first filter";
}

TEST_F(EffectChainTest, RemovalNeverTakesTheHeadOfAChain) {
  const auto object = chain({Figure::kName, Blur::kName});
  object->removeEffect(object->effects[0].get());
  object->removeEffect(object->effects[2].get());
  EXPECT_EQ(chainNames(*object), (Names{Figure::kName, VideoOutput::kName}));

  const auto filters = chain({Blur::kName, Glow::kName});
  filters->removeEffect(filters->effects[0].get());
  EXPECT_EQ(chainNames(*filters), (Names{Glow::kName}));
  filters->removeEffect(filters->effects[0].get());
  EXPECT_EQ(chainNames(*filters), (Names{Glow::kName}));
}

TEST_F(EffectChainTest, CopiesAreNewInstancesWithEqualValues) {
  const auto source = chain({Figure::kName, Blur::kName});
  Figure& figure = effectAt<Figure>(*source, 0);
  figure.x.setValue(3.5, 0);
  figure.text.value = L"abc";
  source->effects[2]->disable = true;
  source->effects[1]->hide = true;
  source->effects[0]->lock = true;
  const auto target = chain({GroupControl::kName});
  source->copyEffectList(*target);
  EXPECT_EQ(target->control, 0);
  ASSERT_EQ(chainNames(*target), chainNames(*source));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NE(target->effects[i], source->effects[i]);
    EXPECT_EQ(target->effects[i]->disable, source->effects[i]->disable);
    EXPECT_EQ(target->effects[i]->hide, source->effects[i]->hide);
    EXPECT_EQ(target->effects[i]->lock, source->effects[i]->lock);
  }
  Figure& copy = effectAt<Figure>(*target, 0);
  EXPECT_DOUBLE_EQ(copy.x.getPointValue(0), 3.5);
  EXPECT_EQ(copy.text.value, L"abc");
  copy.x.setValue(1, 0);
  EXPECT_DOUBLE_EQ(figure.x.getPointValue(0), 3.5);
}

TEST_F(EffectChainTest, PointCountsFollowTheSections) {
  const auto object = place(Figure::kName, 0, 0, 99);
  setMovement(*object, L"直線移動");
  Figure& figure = effectAt<Figure>(*object, 0);
  Edit::EffectManager::setSectionNum(figure, 3);
  EXPECT_EQ(figure.x.values.size(), 4u);
  figure.y.setMovement(Effect::defaultNoMove);
  Edit::EffectManager::setSectionNum(figure, 5);
  EXPECT_EQ(figure.x.values.size(), 6u);
  EXPECT_EQ(figure.y.values.size(), 1u) << "a movement with a fixed count keeps it";
}

TEST_F(EffectChainTest, DispatchRefusesAliasKinds) {
  const auto object = chain({});
  struct AliasKind : Effect::EffectBase {
    // A kind byte that no effect class has: the alias kinds of the menus.
    AliasKind() : EffectBase(L"alias", static_cast<Effect::EffectKind>(Effect::kObjectAlias), Effect::kVideo) {}
    std::shared_ptr<Effect::EffectBase> create() override { return std::make_shared<AliasKind>(); }
  };
  Effect::EffectDefine fake(999, std::make_shared<AliasKind>());
  const std::string text = TestSupport::exceptionText([&] { object->setEffectByDefine(fake); });
  EXPECT_EQ(text.substr(0, text.find('\n')), "invalid effect type.");
}

}  // namespace
}  // namespace EditTest

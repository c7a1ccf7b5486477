#pragma once
// The text object: its items; the text with its script blocks replaced by
// their output, drawn as one image with its font, size, colours,
// decoration and alignment, or as one sub-object per character (placed
// along the object's path on request) that the object's filters and output
// draw one by one; the object's length fitted to the time the text needs
// to appear; its label (the text's first 100 UTF-16 units) and dropped
// text files. Rendering runs on the video object worker, events on the
// user-interface thread inside update sections.
#include <memory>
#include <string>

#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effect/script_effect.h"
#include "effects/builtin_effect_base.h"
#include "effects/item_lists.h"

namespace Media {
class TextDraw;
}

namespace Effect {

class TextInput final : public BuiltinEffectBase<TextInput, ScriptEffect> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kTextInput;
  TextInput();

  // Takes the default script plugin for the text's script blocks.
  void createResource() override;
  // The text as one image whose anchor point lies on the object's position,
  // or nothing when the characters were drawn as sub-objects.
  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override;

  // The text, its first 100 UTF-16 units and "..." when longer; a line
  // break shows as U+23CE and other control characters as spaces.
  std::wstring getDisplayName() override;
  bool isSupportedFile(const std::wstring& path) override;
  bool notifyEvent(NotifyEvent& event) override;
  // Its blocks are the project's code: one piece, the text's blocks.
  bool runsProjectCode() const override { return true; }
  std::vector<ProjectCode> getProjectCode() const override;
  // "移動座標上に表示" only applies to characters drawn one by one.
  void updateItemState() override;

  // The text with every "<?code?>" block replaced by what its script passed
  // to mes ("<?=expr?>" shows the value); a failing block gives nothing.
  // context is null outside a render.
  std::wstring expandScript(Render::RenderObject* context);

  // Decoration and alignment choices, by value.
  static std::shared_ptr<SharedList> decorationList();
  static std::shared_ptr<SharedList> alignmentList();

  EffectItemNumber size{items, L"サイズ", 40, 1, 1000, 0.01};
  EffectItemNumber spacing{items, L"字間", 0, -100, 100, 0.01};
  EffectItemNumber lineSpacing{items, L"行間", 0, -100, 100, 0.01};
  EffectItemNumber speed{items, L"表示速度", 0, 0, 100, 0.01};
  EffectItemFontSelect font{items, L"フォント"};
  EffectItemColor color{items, L"文字色", 0xffffff};
  EffectItemColor shadowColor{items, L"影・縁色", 0x000000};
  EffectItemSelectButton decoration{items, L"文字装飾", 0, decorationList(), 0.0f, 0.4f};
  EffectItemSelectButton alignment{items, L"文字揃え", 0, alignmentList(), 0.4f, 0.8f};
  EffectItemCheckButton bold{items, L"B", false, 0.8f, 0.9f};
  EffectItemCheckButton italic{items, L"I", false, 0.9f, 1.0f};
  EffectItemText text{items, L"テキスト"};
  EffectItemCheck perCharacter{items, L"文字毎に個別オブジェクト", false};
  EffectItemCheck alongPath{items, L"移動座標上に表示", false};
  EffectItemCheck autoLength{items, L"オブジェクトの長さを自動調節", false};

 private:
  static constexpr std::size_t kLabelUnits = 100;

  // The anchor of an alignment choice: the point of the block on the
  // object's position, as a fraction of its size from its centre.
  struct Alignment {
    float anchorX, anchorY, lineAlignment;
    bool vertical;
  };
  Alignment currentAlignment() const;
  // A drawer of the laid-out text: the items at the context's frame, or
  // their first values without a context. The text must outlive it.
  std::unique_ptr<Media::TextDraw> prepareDrawer(const Render::RenderObject* context, const std::wstring& laidOut);

  // Every visible character through the object's filters and output, as
  // the sub-object of its index.
  void drawCharacters(Render::RenderObject& context, Media::TextDraw& drawer);
  void drawCharacterObject(const Render::RenderObject& context, std::unique_ptr<Media::ResourceBuffer> image,
                           std::int32_t index, float time, float x, float y, float z);
  // Along the path: where the object is when the character's span of the
  // text is reached, turned with the path's direction there.
  struct PathPlacement {
    float length;  // of the text along the path
    float side;    // offset of the block across the path
    bool vertical;
  };
  void drawCharacterOnPath(const Render::RenderObject& context, const PathPlacement& path,
                           std::unique_ptr<Media::ResourceBuffer> image, std::int32_t index, float time, float x,
                           float y, float z);
  // The object's length set to the time its whole text needs to appear.
  bool fitObjectLength(const NotifyEvent& event);
};

}  // namespace Effect

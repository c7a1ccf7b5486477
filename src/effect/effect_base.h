#pragma once
// The base of every effect: the header that rendering, the settings window,
// the timeline, scripts and the registry read, and the operations through
// which they reach the effect classes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect/audio_context.h"
#include "effect/effect_item.h"
#include "effect/render_context.h"
#include "system/ini_file.h"

namespace Media {
class AudioBuffer;
class RenderBuffer;
class ResourceBuffer;
class WaveformBuffer;
}  // namespace Media
namespace Anchor {
class AnchorEvent;
}
namespace Component {
class EffectSetting;
}
namespace Edit {
class Object;
class UpdateSection;
}  // namespace Edit
namespace System {
class File;
}  // namespace System

namespace Effect {

class EffectDefine;
class EffectItemLayerRange;

enum EffectKind : std::uint8_t { kInput = 1, kOutput = 2, kFilter = 3, kControl = 4 };
enum EffectMedia : std::uint8_t { kVideo = 1, kAudio = 2, kVideoAudio = 3, kCameraLight = 4 };

// Codes of notifyEvent.
enum NotifyCode : std::int32_t {
  kNotifyItemChanged = 1,
  kNotifyFileDropped = 2,
  kNotifyTimingReplaced = 3,
  kNotifyStartMoved = 4,
  kNotifyEndMoved = 5,
  kNotifyAudioSeparated = 6,
  kNotifyShowInformation = 100,
};

struct NotifyEvent {
  std::int32_t code = 0;
  Edit::UpdateSection* section = nullptr;
  Edit::Object* object = nullptr;
  std::shared_ptr<EffectBase> effect;
  EffectItem* item = nullptr;            // code 1
  const wchar_t* path = nullptr;         // code 2
  const ObjectTiming* timing = nullptr;  // code 3: the previous timing
  std::int32_t value = 0;                // codes 4, 5: previous frame; 6: track index
};

class EffectBase {
 public:
  EffectBase(const wchar_t* name, EffectKind kind, EffectMedia media, const wchar_t* category = L"");
  virtual ~EffectBase();
  EffectBase(const EffectBase&) = delete;
  EffectBase& operator=(const EffectBase&) = delete;

  virtual std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context);
  virtual void prepareVideo(Render::RenderObject& context);
  virtual void outputVideo(Render::RenderObject& context, Media::RenderBuffer& target, Media::ResourceBuffer& image);
  virtual void drawAnchor(Render::RenderObject& context, std::int32_t width, std::int32_t height);
  virtual OutputView getOutputView(Render::RenderObject& context);
  // The image is released when this throws; no image ends the chain.
  virtual std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                             std::unique_ptr<Media::ResourceBuffer> image);
  virtual void controlVideo(Render::RenderObject& context);
  virtual std::unique_ptr<Media::AudioBuffer> inputAudio(Render::RenderAudioObject& context);
  virtual void prepareAudio(Render::RenderAudioObject& context);
  // Mixes the object's sound into the frame's.
  virtual void outputAudio(Render::RenderAudioObject& context, Media::AudioBuffer& target, Media::AudioBuffer& audio);
  // No buffer, or one without samples, ends the chain.
  virtual std::unique_ptr<Media::AudioBuffer> filterAudio(Render::RenderAudioObject& context,
                                                          std::unique_ptr<Media::AudioBuffer> audio);
  virtual void controlAudio(Render::RenderAudioObject& context);
  virtual const EffectDefine* getDefaultInputEffect();
  virtual std::wstring getDisplayName();
  // mediaKind 0 video, 1 audio.
  virtual std::int32_t getTrackCount(std::int32_t mediaKind);
  virtual EffectItemLayerRange* getLayerRange();
  virtual std::shared_ptr<Media::WaveformBuffer> getWaveform();
  virtual double getWaveformPosition(Render::RenderObject& context);
  virtual bool anchorEvent(Anchor::AnchorEvent& event, std::uint32_t modifiers);
  virtual bool notifyEvent(NotifyEvent& event);
  virtual bool isSupportedFile(const std::wstring& path);
  virtual void onRegister();
  virtual void updateItemState();
  virtual void initSettingControl(Component::EffectSetting& panel);
  virtual std::shared_ptr<EffectBase> create() = 0;
  virtual void createResource();
  virtual void shareResource(EffectBase& prototype);

  // The text form: "effect.name", the set flags, then one line per item.
  void saveIniSectionParameter(System::File& file);
  // Applies a text form to this instance; a bad item costs only that item.
  void loadIniSectionParameter(const System::IniFile::SectionRef& section);
  // Applies a section of the legacy object file.
  void loadMtoSectionParameter(const System::IniFile::SectionRef& section);
  EffectItem* findItemByOldName(const std::wstring& key);
  // Copies every item value of another instance of the same effect.
  void setItemData(const EffectBase& other);
  // The media is audio, alone or with video.
  bool hasAudio() const { return media == kAudio || media == kVideoAudio; }
  // The media is video, alone or with audio.
  bool hasVideo() const { return media == kVideo || media == kVideoAudio; }

  const wchar_t* name;
  EffectKind kind;
  EffectMedia media;
  std::uint8_t objectType;  // the media, or a class of its own (5: scene and time control)
  const wchar_t* category;
  std::vector<EffectItem*> items;
  bool disable = false;
  bool hide = false;
  bool lock = false;
};

// The panel's row of the item shows the effect's file information (event
// 100) while hovered; nothing while no settings window is installed.
void enablePathTooltip(Component::EffectSetting& panel, const EffectItem& item);

}  // namespace Effect

#pragma once
// What the effect framework asks of the subsystems that build on it: the
// built-in effects, the drawing resources (fonts, figures, GPU images, YUV
// tables), the image caches, the project's scenes and edit commands, the
// extended colour filter, the script engine, the media files, the trust
// list, the settings window's rows and what the preview anchors need of the
// edit model, rendering and the windows. Each subsystem installs its
// entries with a System::Installer; until then the framework behaves as if
// the service had nothing to offer, as stated beside each entry.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "effect/anchor_list.h"
#include "effect/effect_items.h"
#include "effect/render_context.h"
#include "system/color.h"
#include "system/digest.h"

namespace Media {
class AudioBuffer;
class ImageBuffer;
class RenderBuffer;
class ResourceBuffer;
}  // namespace Media
namespace Edit {
class Object;
}
namespace Window {
class WindowControlContainer;
}
namespace Component {
class EffectItemBaseControl;
class EffectSetting;
}

namespace Effect {

class EffectBase;
class EffectDefine;
class EffectItemNumber;
class ScriptEffect;
class ScriptMovement;

// A registered font; its name is the family name.
class FontDefinition {
 public:
  virtual ~FontDefinition() = default;
  virtual const std::wstring& getName() const = 0;
};

// Drawing resources.
class MediaServices {
 public:
  virtual ~MediaServices() = default;
  // Every registered font, sorted by family name.
  virtual void getSortedFontList(std::vector<const FontDefinition*>& fonts) = 0;
  // The figure list of the resource service: built-in figures and the SVG
  // files of "%Figure%".
  virtual std::shared_ptr<EffectItemSelect::SharedList> getFigureList() = 0;
  // Figure number figure drawn at a size; lineWidth 65536 fills it.
  virtual std::shared_ptr<Media::ResourceBuffer> createFigureImage(std::int32_t figure,
                                                                   const std::shared_ptr<SceneTiming>& scene,
                                                                   std::int32_t width, std::int32_t height,
                                                                   const System::RGBA& color, float lineWidth,
                                                                   std::int32_t flag) = 0;
  virtual std::shared_ptr<Media::ResourceBuffer> cloneImage(const Media::ResourceBuffer& image) = 0;
  virtual std::shared_ptr<Media::ResourceBuffer> createFromImage(const Media::ImageBuffer& image) = 0;
  // Names of the YUV colour tables, table 0 first.
  virtual const std::vector<std::wstring>& getYuvTableNames() = 0;
};

// The image caches of rendering.
class CacheServices {
 public:
  virtual ~CacheServices() = default;
  // A still image, loaded and waited for when it is not cached; none when
  // it cannot be read.
  virtual std::shared_ptr<Media::ImageBuffer> getImage(const std::wstring& path) = 0;
  // The frame at a time in seconds; none when unavailable.
  virtual std::shared_ptr<Media::ImageBuffer> getMovieFrame(const std::wstring& path, std::int32_t track,
                                                            double time) = 0;
  virtual void preloadImage(const std::wstring& path) = 0;
  virtual void preloadMovieFrame(const std::wstring& path, std::int32_t track, double time) = 0;
};

// The scenes of the open project.
class SceneServices {
 public:
  struct SceneLength {
    std::int32_t lastFrame = 0;
    std::int32_t rate = 30;
    std::int32_t scale = 1;
  };
  virtual ~SceneServices() = default;
  // Empty when the project has no such scene.
  virtual std::wstring getSceneName(std::int32_t id) = 0;
  // The first scene with that name, -1 when none has it.
  virtual std::int32_t findSceneByName(const std::wstring& name) = 0;
  // False when the project has no such scene.
  virtual bool getSceneLength(std::int32_t id, SceneLength& length) = 0;
};

// The built-in effects' extended colour filter.
class ColorServices {
 public:
  virtual ~ColorServices() = default;
  // The colour the context's extended colour filters give the item.
  virtual System::Bytes3 getItemColor(const Render::RenderObject& context, const EffectItemColor& item) = 0;
};

// A running script that computes one movement value.
class MovementScriptInstance {
 public:
  virtual ~MovementScriptInstance() = default;
  // Throws a standard exception on a script error.
  virtual double executeMovement(const std::string& source) = 0;
};

// A running script of a script effect; it lives for one run.
class EffectScriptInstance {
 public:
  virtual ~EffectScriptInstance() = default;
  // Throws a standard exception on a script error.
  virtual void executeEffect(const std::string& source) = 0;
  // The object image the script works on: handed in before the run, taken
  // out after it (none when the script left none).
  virtual void setImage(std::unique_ptr<Media::ResourceBuffer> image) = 0;
  virtual std::unique_ptr<Media::ResourceBuffer> takeImage() = 0;
  // Everything the script passed to mes, in order.
  virtual const std::wstring& getMessageText() const = 0;
  // What the script reads as the scene change's progress.
  virtual void setSceneChangeProgress(float progress) = 0;
};

// A script plugin as movements and script effects use it.
class MovementScriptPlugin {
 public:
  virtual ~MovementScriptPlugin() = default;
  virtual std::unique_ptr<MovementScriptInstance> createMovementInstance(const ScriptMovement& movement,
                                                                         const EffectItemNumber& item,
                                                                         const Render::SectionTime& position,
                                                                         const Render::RenderObject& context) = 0;
  // An instance that runs the effect's script once; context is null when
  // nothing is being rendered. Throws "not implement." unless the plugin
  // runs effect scripts.
  virtual std::unique_ptr<EffectScriptInstance> createEffectInstance(ScriptEffect& effect,
                                                                     Render::RenderObject* context);
};

// The script service.
class ScriptServices {
 public:
  virtual ~ScriptServices() = default;
  // language null means the default plugin; an unknown name throws.
  virtual std::shared_ptr<MovementScriptPlugin> findScriptPlugin(const char* language) = 0;
  // Parses a script effect's header lines: declares its items, writes a
  // "--label" line into labelTarget (when given) and chooses the plugin,
  // language (null for the default) unless a "--script" line names one.
  virtual void makeScriptParams(ScriptEffect& effect, std::wstring* labelTarget, const char* language) = 0;
  // A new instance of the prototype's kind (a custom object, an animation
  // effect, a scene change) that runs its script in a render; none for
  // other kinds or when the engine makes none.
  virtual std::shared_ptr<ScriptEffect> createScriptEffect(const ScriptEffect& prototype);
};

// The edit commands that menu entries run.
class EditServices {
 public:
  virtual ~EditServices() = default;
  // A new object at a layer and frame whose chain starts with the effect.
  virtual void createObject(const std::wstring& effectName, std::int32_t layer, std::int32_t frame) = 0;
  // Adds the define's effect to an object, after the reference effect or
  // in its place.
  virtual void setEffect(EffectDefine& define, const std::shared_ptr<Edit::Object>& object, EffectBase* reference,
                         bool replace) = 0;
  virtual void loadObjectAlias(const std::wstring& path, std::int32_t layer, std::int32_t frame) = 0;
  virtual void loadEffectAlias(const std::shared_ptr<Edit::Object>& object, const std::wstring& path,
                               EffectBase* reference, bool replace) = 0;
  // Runs reload inside an update section that refreshes the time-control
  // setting window and notifies the object-updated listeners.
  virtual void updatePresetColors(const std::function<void()>& reload) = 0;
};

// The trust list of plugin and script modules, and of the code that
// project and alias files carry. Trust follows content: a file changed
// since it was trusted is not trusted.
class TrustServices {
 public:
  virtual ~TrustServices() = default;
  // fileName without folder; subFolder null for the script folder itself;
  // path the module's file, whose content is what is trusted. May ask the
  // user.
  virtual bool checkTrustModule(const std::wstring& fileName, const std::wstring* subFolder,
                                const std::wstring& path) = 0;
  // Whether the code of the file (full path) with this digest was trusted;
  // nothing is, without an answer kept.
  virtual bool isTrustedCode(const std::wstring&, const System::Digest&) { return false; }
  // Keeps the answer: the file's code with this digest is trusted.
  virtual void trustCode(const std::wstring&, const System::Digest&) {}
};

// Media files as the registry's dropped-file tests see them.
class MediaFileServices {
 public:
  struct InputFileInfo {
    std::uint32_t flags = 0;  // bit 0 video, bit 1 audio
    std::int32_t frameCount = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t rate = 0;  // frames per second = rate ÷ scale
    std::int32_t scale = 1;
    std::int32_t audioRate = 0;
  };
  virtual ~MediaFileServices() = default;
  virtual bool canLoadSvg(const std::wstring& path) = 0;
  virtual bool canLoadModel(const std::wstring& path) = 0;
  // Lower-cased extension without the dot.
  virtual bool isVideoExtension(const std::wstring& extension) = 0;
  virtual bool isAudioExtension(const std::wstring& extension) = 0;
  // Whether a reader takes the extension as a still image; without an
  // answer, none does.
  virtual bool isImageExtension(const std::wstring&) { return false; }
  // Opened as video first, then as audio; none when no plugin reads it.
  virtual std::optional<InputFileInfo> openAnyType(const std::wstring& path) = 0;
  // Why the file does not open as media of the kind (0 either, 1 video,
  // 2 audio): its name and the reason for the user, on two lines; empty
  // when it opens. Without an answer, the name alone.
  virtual std::wstring describeOpenFailure(const std::wstring& path, std::int32_t) { return path; }
};

// Tells the user, after the current operation, that a media file cannot be
// used: "このファイルには対応していません", the file and why it does not open as
// the kind (as describeOpenFailure); without the input service, the file.
void postUnsupportedFile(const std::wstring& path, std::int32_t kind);

// What effect anchors ask of the edit model, rendering and the windows.
// The drawing side runs on a render thread with the edit data held for
// reading; the event side on the user-interface thread.
class AnchorServices {
 public:
  // The edit settings and the render flag that anchors follow.
  struct Settings {
    bool centerAnchor = false;    // "DisplayObjectCenterAnchor"
    bool moveSnap = true;         // "AnchorObjectMoveSnap"
    bool movePoint = true;        // "DisplayObjectMovePoint"
    bool visibleClipping = true;  // "VisibleClippingObject"
    bool cameraGrid = true;       // "CameraGrid"
    bool cameraFreeView = false;  // "CameraFreeView"
  };
  // The controls whose scope holds the context's object.
  struct Scope {
    bool camera = false;
    bool group = false;
    // The group control lets the objects in it snap (it only moves them
    // in the screen plane).
    bool groupSnapping = false;
    Anchor::Vector4 groupPosition{};  // the group control's position, projected
  };
  // An output view's matrices in the context's scope: world (the local
  // matrix and the group's placement), view (the camera's, else the
  // group's, else the frame's screen projection) and transform, which takes
  // a position from the space of the position values to clip space.
  struct Matrices {
    Matrix4 world;
    Matrix4 view;
    Matrix4 transform;
  };

  virtual ~AnchorServices() = default;

  // Objects.
  virtual const ObjectTiming& getTiming(const Edit::Object& object) = 0;
  virtual const std::vector<std::shared_ptr<EffectBase>>& getEffects(const Edit::Object& object) = 0;
  virtual bool isClippingObject(const Edit::Object& object) = 0;
  virtual bool isSelected(const Edit::Object& object) = 0;
  // The context's current object: its layer locked, the scene's focus.
  virtual bool isLayerLocked(const Render::RenderObject& context) = 0;
  virtual bool isFocusObject(const Render::RenderObject& context) = 0;
  virtual Settings getSettings() = 0;

  // Rendering. The placement the current object's output (or control)
  // effect reports at the context's frame.
  virtual OutputView getOutputView(Render::RenderObject& context) = 0;
  virtual Scope getScope(const Render::RenderObject& context) = 0;
  virtual Matrices getMatrices(const Render::RenderObject& context, const OutputView& view) = 0;
  // Tells the camera control in scope where the focus object lies (in the
  // space of the position values).
  virtual void setCameraTarget(const Render::RenderObject& context, const std::array<float, 3>& position) = 0;
  // The icon of the clipping-object anchor; none while the windows have no
  // bitmaps.
  virtual const Anchor::AnchorIcon* getClippingIcon(bool visible) = 0;

  // The current scene's frame size in pixels.
  virtual std::array<float, 2> getFrameSize() = 0;
  virtual void setCurrentFrame(std::int32_t frame) = 0;
  virtual void setVisibleClippingObjectView(bool visible) = 0;

  // The object settings window: the object it shows (null for none), its
  // current section, making the section at a frame of its object current
  // (its rows and section gauge redrawn), and its section listeners.
  virtual const Edit::Object* getSettingObject() = 0;
  virtual std::int32_t getSettingSection() = 0;
  virtual void updateSettingSection(std::int32_t frame) = 0;
  virtual void notifySettingSection(std::int32_t index) = 0;
};

// What input effects take of the render in progress.
class RenderServices {
 public:
  virtual ~RenderServices() = default;
  // The image of the object drawn last in this walk, after its filters,
  // moved out of the render (the next taker gets none). On the video
  // object thread.
  virtual std::unique_ptr<Media::ResourceBuffer> takeKeptImage() = 0;
  // The samples of the scene's sound that belong to the context's frame.
  virtual Render::FrameSampleRange getFrameSampleRange(const Render::RenderObject& context) = 0;
  // Orders the walked scene's sound of the context's frame; the pending
  // buffer replaces the context's pre-input buffer. On the render thread
  // that walks; throws on the audio threads, whose wait could never end.
  virtual void orderSceneAudio(Render::RenderObject& context) = 0;
  // Takes the context's pending scene sound and waits until it is final
  // (a failed or dropped render ends the wait with no samples). None when
  // nothing was ordered, when the render gave no samples, and on the audio
  // threads.
  virtual std::unique_ptr<Media::AudioBuffer> takeSceneAudio(Render::RenderObject& context) = 0;
  // For effects that draw for themselves (the model input, the filters that
  // split an object into sub-objects): the image through the filters of
  // the context's scope that follow the effect `after` (all of them when
  // null) with the anchor list detached (none when a filter dropped it);
  // the image, or the context's vertex list when it has one, drawn into the
  // frame through the object's output; the output's anchors for an image
  // of that size.
  virtual std::unique_ptr<Media::ResourceBuffer> filterVideoWithoutAnchors(
      Render::RenderObject& context, std::unique_ptr<Media::ResourceBuffer> image, const EffectBase* after) = 0;
  virtual void outputVideo(Render::RenderObject& context, Media::ResourceBuffer* image) = 0;
  virtual void drawOutputAnchors(Render::RenderObject& context, std::int32_t width, std::int32_t height) = 0;
  // The placement the object's output reports at the context's frame.
  virtual OutputView getOutputView(Render::RenderObject& context) = 0;
  // For a control object that filters the frame (the partial filter): its
  // scope becomes itself and the video filter objects on the layers below
  // it, and an image passes every enabled video filter of that scope.
  virtual void collectScopeObjects(Render::RenderObject& context) = 0;
  virtual std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                             std::unique_ptr<Media::ResourceBuffer> image) = 0;
  // For a scene change, on the walking thread while it prepares: the
  // context's scene up to the layer above the current object, rendered at
  // the frame before the object's first one; the object's later control
  // task reads it. None where no render walks.
  virtual std::shared_ptr<Render::PreInputBuffer> createBeforePicture(Render::RenderObject& context) = 0;
  // The frame a pre-input buffer holds; null when the buffer is not such a
  // rendered frame.
  virtual Media::RenderBuffer* getRenderedFrame(Render::PreInputBuffer& buffer) = 0;
  // A camera's scope (the context's current object is the camera): at its
  // start the camera and the camera-light filter objects on the layers
  // after it prepare (the lights add themselves to the frame's list); at
  // its end they run their control operation (post-process filters). On
  // the video object thread.
  virtual void prepareCameraScope(Render::RenderObject& context) = 0;
  virtual void controlCameraScope(Render::RenderObject& context) = 0;
};

// An entry of a pop-up menu that an effect opens from its settings: a
// text with its command, a sub-menu (entries below it), or a separator
// (no text). Entries are written with only the members they use.
struct MenuEntry {
  std::wstring text;
  std::function<void()> command{};
  bool checked = false;
  bool enabled = true;
  std::vector<MenuEntry> subMenu{};
};

// Builds the editor rows of the object settings window, and lets an effect
// adjust the rows of its panel (Effect::EffectBase::initSettingControl).
class ItemControlFactory {
 public:
  // A value and whether the row shows an object's end point, to what the
  // row shows; or back.
  using NumberConversion = std::function<double(const double& value, const bool& isEnd)>;

  virtual ~ItemControlFactory() = default;
  virtual std::shared_ptr<Component::EffectItemBaseControl> createControl(ItemControlKind kind,
                                                                          Window::WindowControlContainer& container,
                                                                          std::shared_ptr<EffectBase>& effect,
                                                                          EffectItem& item) = 0;
  // The settings window's option: playback positions as frame numbers.
  virtual bool displayPositionByFrame() { return false; }
  // The number item's row shows and takes values through the converters,
  // stepping by the display step.
  virtual void setNumberDisplay(Component::EffectSetting&, const EffectItem&, NumberConversion, NumberConversion,
                                double) {}
  // The file item's row gets an icon on its name, with the tooltip, that
  // runs the command.
  virtual void addFileRowIcon(Component::EffectSetting&, const EffectItem&, const std::wstring&,
                              std::function<void()>) {}
  // Shows the entries as a pop-up menu at the cursor.
  virtual void showPopupMenu(const std::vector<MenuEntry>&) {}
};

// A row of the built-in effect list (effect_service.h).
struct BuiltinEffect;

struct Neighbours {
  // The built-in effects in registration order, with the place where the
  // script files are scanned. Without it the registry holds its movements
  // and aliases only: no built-in effect and no script.
  std::span<const BuiltinEffect> (*builtinEffects)() = nullptr;
  // Without media services there are no fonts, figures or YUV table names,
  // and masks draw nothing.
  MediaServices* media = nullptr;
  // Without caches image and scene masks draw nothing and nothing is
  // preloaded.
  CacheServices* cache = nullptr;
  // Without scenes no scene has a name or a length, and none is found.
  SceneServices* scenes = nullptr;
  // Without the filter an item's colour is its own.
  ColorServices* colors = nullptr;
  // Without the script service a movement script has no plugin (a
  // "--script" line fails) and a script effect's header declares nothing.
  ScriptServices* scripts = nullptr;
  // Without the edit model menu entries create and change nothing, and
  // preset colours reload without an update section.
  EditServices* edit = nullptr;
  // Without the input service no dropped file is taken as a video, audio,
  // SVG or model file.
  MediaFileServices* files = nullptr;
  // Without a trust list no script of the script folders is trusted.
  TrustServices* trust = nullptr;
  // Without a factory an item has no editor row.
  ItemControlFactory* controls = nullptr;
  // Without it effects add no anchors and answer no anchor event.
  AnchorServices* anchors = nullptr;
  // Without rendering no object's image is kept for the next, no scene
  // sound is ordered and a model draws nothing.
  RenderServices* render = nullptr;
  // Draws an image into the frame through the object's output, as the
  // render draws the object; without it such an image is not drawn.
  void (*outputObjectVideo)(Render::RenderObject& context, Media::ResourceBuffer* image) = nullptr;
  // An object as the user reads it, with its frames ("Layer2 : name
  // [16 - 96]"), empty for one without effects; without it script failures
  // in the log do not name their object (failing_object.h).
  std::wstring (*shownObject)(const Edit::Object& object) = nullptr;
  // The edit model's rewrite of a legacy track value into the current text
  // form; without it legacy values are read as they stand.
  std::string (*convertTrackValue)(const std::string& legacy) = nullptr;
  // Shows a path as the tooltip at the cursor until the mouse moves; without
  // it nothing is shown.
  void (*showPathTooltip)(const std::wstring& path) = nullptr;
  // Gives the settings window's row of an item on a panel the path tooltip
  // (hovering it sends the effect event 100); without it no row has one.
  void (*enablePathTooltip)(Component::EffectSetting& panel, const EffectItem& item) = nullptr;
};

// The installed services.
Neighbours& neighbours();

}  // namespace Effect

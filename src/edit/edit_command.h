#pragma once
// The user-level edit commands that the timeline, the preview, the menus and
// the settings windows run. Each works on the current scene, logs one INFO
// line before it changes anything, runs in one update section and, when it
// changes objects, records one undo group. Most act on the target objects:
// the selection, else the placed focus object; without targets they do
// nothing and log nothing.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Effect {
class EffectBase;
class EffectDefine;
class EffectItemNumber;
class EffectItemNumberGroup;
}  // namespace Effect

namespace Edit {

class Object;
class UpdateSection;

// Frame ranges emptied on each layer, both ends included.
struct FrameRange {
  std::int32_t start;
  std::int32_t end;
};
using RemovedRangeMap = std::map<std::int32_t, std::vector<FrameRange>>;

namespace EditCommand {

using ObjectVector = std::vector<std::shared_ptr<Object>>;
// Finishes a new object inside the creating section.
using Initializer = std::function<void(const std::shared_ptr<Object>&, UpdateSection&)>;

// Whole objects.
void deleteObject();
// Divides every target that covers the frame (start < frame <= end) there.
void splitObject(std::int32_t frame);
// Copies and deletes the targets or, with a selected frame range, cuts the
// range out of them; closeGaps moves what follows left over the hole.
void cutObject(bool closeGaps);
// Keeps only the selected frame range of the targets.
void trimObject();
void copyObject();
// At a layer and frame, moved later until nothing is in the way.
void pasteObject(std::int32_t layer, std::int32_t frame);
// At the timeline's pointer, else around the current frame on the first
// free layers.
void pasteObject();
// Copies on the first free layers below, at the same frames.
void duplicateObject();
void separateAudioObject();
bool canSeparateAudioObject();
// A new object of the named effect at the layer and frame, 800000 ÷ zoom
// frames long and clear of the objects there; it becomes the focus object.
// The code of its defaults is trusted: they are the installation's and
// its user's own.
std::shared_ptr<Object> createObject(const std::wstring& effectName, std::int32_t layer, std::int32_t frame,
                                     Initializer initializer);
// createObject with a dropped file: the new input effect takes the path,
// and code the file brought (a text's blocks) is asked about.
void createObjectFromFile(const std::wstring& effectName, std::int32_t layer, std::int32_t frame,
                          const std::wstring& path);
// Adds the define's effect to the object after the reference effect, or in
// its place with replace.
void setEffect(Effect::EffectDefine& define, const std::shared_ptr<Object>& object, Effect::EffectBase* reference,
               bool replace);

// Gap closing inside an open section: every object that ends after an
// emptied range moves left by the emptied frames before it.
void closeObjectGaps(UpdateSection& section, const ObjectVector& removed);
void closeGaps(UpdateSection& section, RemovedRangeMap& map);

// Section points.
void createSection(const std::shared_ptr<Object>& object, std::int32_t frame);
void createSection(std::int32_t frame);
// Boundary number, counted from 1.
void deleteSection(const std::shared_ptr<Object>& object, std::int32_t boundary);
void deleteSection(std::int32_t frame);
// Menu predicates at a frame: a boundary lies exactly there.
bool isSectionPoint(const Object& object, std::int32_t frame);
// Whether a boundary between two sections of the object lies at the frame
// (what deleteSection(frame) removes).
bool isSectionBoundary(const Object& object, std::int32_t frame);

// Timing.
void removeObjectLeftGap();
void insertNullFrame(std::int32_t frame);
void changeObjectLength();
void changeSectionLength(const std::shared_ptr<Object>& object, std::int32_t section);
// Spreads the boundaries evenly over the object's frames.
void changeSectionSpaceEvenly(const std::shared_ptr<Object>& object);

// Groups.
void setGroup();
void clearGroup();

// Enable and lock flags of the objects' effects.
void setEnableObjectTarget(const std::shared_ptr<Object>& clicked, bool enable);
void setEnableObject(const ObjectVector& objects, bool enable);
void setLockObjectTarget(const std::shared_ptr<Object>& clicked, bool lock);
void setLockObject(const ObjectVector& objects, bool lock);

// Movements of number items (and of their linked group).
void setMovement(const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item, const std::wstring& name);
// bit 0 "加速", 1 "減速", 2 "中間点無視".
void toggleMovementFlag(const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item, std::int32_t bit);
void setMovementSettings(const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item,
                         const std::vector<double>& params);
void showMovementSettingDialog(const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item);
void toggleMovementGroup(const std::shared_ptr<Object>& object, Effect::EffectItemNumberGroup& group,
                         Effect::EffectItemNumber& item);

// The current frame.
void moveToSpecifiedTime();
void moveNextSection();
void movePrevSection();

// A scene shaped like the dropped media file, holding it as its first
// object; true when both were made.
bool createSceneFromFile(const std::wstring& path);

// The preview's display aids.
void setGridXY(bool enable);
void setCameraGrid(bool enable);
void setCameraFreeView(bool enable);
void setVisibleClippingObjectView(bool enable);

// Widens the selected control objects' layer ranges down to the lowest
// selected layer.
void adjustTargetLayerRange();

}  // namespace EditCommand
}  // namespace Edit

#pragma once
// Helpers shared by the edit commands.
#include <memory>
#include <vector>

#include "edit/edit_service.h"
#include "undo/undo_service.h"

namespace Edit::CommandSupport {

inline EditService& editService() { return *EditService::Get(); }
inline Scene& currentScene() { return *EditService::Get()->getCurrentScene(); }
// Throws when no undo service exists to record into.
Undo::UndoService& undoService();

// A recording section for edits of an object's chain, sections or
// movements: it rebuilds the settings panels and refreshes the time,
// colour and text windows.
UpdateSection beginEffectUpdate(const std::shared_ptr<Object>& target);
// Unplaces an object and records its deletion.
void deleteRecorded(Scene& scene, const std::shared_ptr<Object>& object);
// Moves an object by a number of frames, recorded, keeping its layer in
// order.
void shiftRecorded(Scene& scene, const std::shared_ptr<Object>& object, std::int32_t frames);
// Tells the object's first effect, when it is an input, of an event.
void notifyInput(UpdateSection& section, const std::shared_ptr<Object>& object, Effect::NotifyEvent event);
// The selected frame range becomes none: the timeline repaints and the
// select-frame listeners hear (-1, -1).
void clearSelectFrame(Scene& scene);

}  // namespace Edit::CommandSupport

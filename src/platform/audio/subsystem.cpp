#include "platform/audio/subsystem.h"

#include <SDL.h>

namespace Platform::Audio {

bool startAudioSubsystem() {
  // Over the environment's setting too: nothing here would read SDL's quit.
  SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tavren Montax2");
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void stopAudioSubsystem() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

}  // namespace Platform::Audio

#pragma once
// SDL's audio subsystem, as both sound outputs (the playback engine and the
// notice sounds) start and stop it; SDL counts the starts. Starting it also
// starts SDL's events, which would take SIGINT and SIGTERM for a quit event
// that nothing here reads: the program keeps their default actions, so that
// either signal ends it whether or not sound has played. Any thread.
namespace Platform::Audio {

// True when the subsystem runs; each true start wants one stop.
bool startAudioSubsystem();
void stopAudioSubsystem();

}  // namespace Platform::Audio

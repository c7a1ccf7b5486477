#pragma once
// Plays a sound file the way the system's notices do (PlaySoundW with a
// file name, asynchronous): a new sound stops the one still playing, and
// the call returns at once while the sound plays on its own device. WAV
// files only. Any thread.
namespace Platform::Audio {

// False when the file cannot be read as WAV or no device plays it.
bool playSoundFile(const char* path);
// Stops the sound playing and lets the audio subsystem go, so that the next
// sound starts it anew with the driver chosen then. For tests.
void closeSoundFile();

}  // namespace Platform::Audio

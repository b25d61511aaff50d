/*
 * Takes the sound layer down: the controller first, then every sound.
 */
#include "sound/SoundState.h"

SoundState::~SoundState() {
    controller.ReleaseInstance();
    sounds.DeleteAll();
}

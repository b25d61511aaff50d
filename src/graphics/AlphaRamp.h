#pragma once

// The alpha ramps of fades and animated pictures: a 16.16 alpha from 0 to 255.0 that moves
// by a step each frame.

#include "core/Task.h"

// alpha + step kept within 0 to 255.0; a clamp zeroes the step, which ends the ramp.
Fixed16 StepAlpha(Fixed16 alpha, Fixed16& step);

// Values the game writes and the front ends (renderer, sound) read, one concept per header;
// include the one you need, or this index for all of them.
#pragma once
#include "host/animator.h"        // animation parameters
#include "host/audio.h"           // clips, the sound back end, sources
#include "host/guide_settings.h"  // the newcomer guide's scene values
#include "host/input.h"           // joystick input
#include "host/labels.h"          // screen and world labels, fill images
#include "host/visual.h"          // how an object looks, the camera

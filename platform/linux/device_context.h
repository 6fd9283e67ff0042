// A device context of our window layer: what a paint draws on.
#pragma once

#include "platform/draw_target.h"

struct HDC__ {
  DrawTarget* target;
};

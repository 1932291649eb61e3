#pragma once
#include "high/high.h"  // the include that closes the circle

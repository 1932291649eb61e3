#include "shell/fp_rule.h"

int16_t gExceptionHandlerCode = 0;

#pragma once
// The reading application's "ui" logging category (warnings and above by default).
#include "TezmonDebug/Categories.h"

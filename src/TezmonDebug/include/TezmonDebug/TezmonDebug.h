#pragma once
// Everything a service program needs from the debug unit.
#include "TezmonDebug/Categories.h"
#include "TezmonDebug/CrashHandler.h"
#include "TezmonDebug/ServiceFrame.h"
#include "TezmonDebug/SyslogMixin.h"

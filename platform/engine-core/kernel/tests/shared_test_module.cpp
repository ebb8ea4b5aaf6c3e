// The test module as a module library, found on a search path like any engine module.
#include "test_module.h"

extern "C" __attribute__((visibility("default"))) const QeModuleDescriptor VelinorMath = testmodule::descriptor;

// Pages over the real document and ink modules.
#include <gtest/gtest.h>

#include "atk/core/model/document.h"
#include "atk/core/model/page.h"
#include "model_engine.h"

namespace {
}  // namespace

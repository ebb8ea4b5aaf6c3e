// Engines for the tests: the real engine core with the probe module linked in and no module search.
#pragma once

#include <memory>

#include "qe/qe.h"
#include "velinor/engine/context.h"

namespace test_engine {

// A new engine, or null (the test then fails on it).
_qeReference* create();

// A live context over a new engine that it owns.
std::shared_ptr<velinor::engine::Context> context();

}  // namespace test_engine

// The context part of a feature row over a page (interface 3382 slots 4, 7, 10, 11): how many steps of the
// gesture cross earlier ink and where the nearest earlier ink lies in four directions. The text, math and
// shape groups read the page's recognized content, which is not reached yet: a configuration that asks for
// them fails here rather than writing made-up values.
#pragma once

#include "context.h"
#include "near_items.h"
#include "stroke_features.h"

namespace gesture {

// Offers every point of the strokes the selection covers whose time span does not hold t (item_services.cpp).
bool offerEarlierInk(Context* context, _qeReference* selection, int64_t t, geometry::Point p,
                     nearby::NearPoints& points);

}  // namespace gesture

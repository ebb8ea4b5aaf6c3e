#pragma once
// Float-to-integer conversions of the services: NaN gives 0, out-of-range values the
// nearest limit; the fraction is dropped.
#include <cmath>
#include <limits>

inline int saturatingInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

// Files of embedded images extracted for drawing: named by the millisecond clock in hexadecimal.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace atk::core {

// Milliseconds of the system clock; tests replace it to make two images share one millisecond.
std::function<int64_t()>& extractionClock();

// "<directory>/<16 hex digits><extension>", normalised. The number starts at `milliseconds` and is raised
// until no file and no recorded path carries the name, so two images of one millisecond get two files.
std::string extractedObjectPath(const std::string& directory, const std::string& extension, int64_t milliseconds,
                                const std::map<std::string, std::string>& recorded);

}  // namespace atk::core

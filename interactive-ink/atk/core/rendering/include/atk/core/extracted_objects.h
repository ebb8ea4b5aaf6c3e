// Files of embedded images extracted for drawing: named by the millisecond clock in hexadecimal.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace atk::core {

class Layout;

// Milliseconds of the system clock; tests replace it to make two images share one millisecond.
std::function<int64_t()>& extractionClock();

// "<directory>/<16 hex digits><extension>", normalised. The number starts at `milliseconds` and is raised
// until no file and no recorded path carries the name, so two images of one millisecond get two files.
std::string extractedObjectPath(const std::string& directory, const std::string& extension, int64_t milliseconds,
                                const std::map<std::string, std::string>& recorded);

// The file of an embedded image: the recorded one, or a new one that the page's object manager writes. A
// failed write is recorded as "" (the object is not tried again) and the new path is still answered.
std::string extractImage(const Layout& layout, const std::string& url, const std::string& mimeType,
                         const std::string& directory, std::map<std::string, std::string>& recorded);

}  // namespace atk::core

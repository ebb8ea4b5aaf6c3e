// Bundle files and configuration scripts (the format is described in README.md).
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "config_core.h"

namespace qecore::config {
namespace {

constexpr std::string_view kExtension = ".conf";
constexpr std::uintmax_t kMaxBundleBytes = 1u << 20;

struct TypeName {
  std::string_view name;
  int32_t type;
};
constexpr std::array<TypeName, 7> kTypes = {{{"untyped", QE_UNTYPED_CONF},
                                             {"text", QE_TEXT_CONF},
                                             {"shape", QE_SHAPE_CONF},
                                             {"math", QE_MATH_CONF},
                                             {"music", QE_MUSIC_CONF},
                                             {"analyzer", QE_ANALYZER_CONF},
                                             {"gesture", QE_GESTURE_CONF}}};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && (isBlank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (isBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The first word of `line` and the rest after it, trimmed.
std::pair<std::string_view, std::string_view> splitWord(std::string_view line) {
  line = trim(line);
  size_t end = 0;
  while (end < line.size() && !isBlank(line[end])) ++end;
  return {line.substr(0, end), trim(line.substr(end))};
}

template <typename Each>
void forEachLine(std::string_view text, Each each) {
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    each(++number, text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

std::string expand(const ManagerState& state, std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const size_t start = text.find("${");
    const size_t end = start == std::string_view::npos ? start : text.find('}', start);
    if (end == std::string_view::npos) {
      out.append(text);
      break;
    }
    out.append(text.substr(0, start));
    auto found = state.environment.find(std::string(text.substr(start + 2, end - start - 2)));
    if (found != state.environment.end()) out.append(found->second);
    text.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace

bool validName(std::string_view name) {
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
}

bool checkName(Engine& engine, std::string_view name, const char* what) {
  if (validName(name)) return true;
  setError(&engine, QE_INVALID_ARGUMENT, "invalid %s name \"%.*s\"", what, static_cast<int>(name.size()),
           name.data());
  return false;
}

bool parseBundle(Engine& engine, std::string_view name, std::string_view text, Bundle& bundle) {
  bundle = Bundle{std::string(name), {}};
  bool ok = true;
  forEachLine(text, [&](int number, std::string_view line) {
    if (!ok) return;
    auto fail = [&](const char* why) {
      setError(&engine, QE_INVALID_CONFIGURATION, "bundle \"%s\", line %d: %s", bundle.name.c_str(), number, why);
      ok = false;
    };
    if (!line.empty() && isBlank(line.front())) {
      if (trim(line).empty()) return;
      if (bundle.configurations.empty()) return fail("script line outside a configuration");
      bundle.configurations.back().script.append(trim(line)).push_back('\n');
      return;
    }
    auto [keyword, rest] = splitWord(line);
    if (keyword.empty() || keyword.front() == '#') return;
    if (keyword == "bundle") {
      if (rest != name) fail("the bundle's name is not its file's");
      return;
    }
    if (keyword != "configuration") return fail("expected \"bundle\" or \"configuration\"");
    auto [configName, typeText] = splitWord(rest);
    if (!validName(configName)) return fail("invalid configuration name");
    auto type = std::find_if(kTypes.begin(), kTypes.end(),
                             [wanted = typeText](const TypeName& t) { return t.name == wanted; });
    if (type == kTypes.end()) return fail("unknown configuration type");
    for (const Configuration& other : bundle.configurations)
      if (other.name == configName) return fail("configuration named twice");
    bundle.configurations.push_back(Configuration{std::string(configName), type->type, {}});
  });
  return ok;
}

bool loadBundle(Engine& engine, const std::vector<std::string>& directories, std::string_view name, Bundle& bundle) {
  if (!checkName(engine, name, "bundle")) return false;
  const std::string file = std::string(name).append(kExtension);
  for (const std::string& directory : directories) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::path(directory) / file;
    if (!std::filesystem::is_regular_file(path, error)) continue;
    if (std::filesystem::file_size(path, error) > kMaxBundleBytes) {
      setError(&engine, QE_INVALID_CONFIGURATION, "bundle \"%s\" is too large", file.c_str());
      return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      setError(&engine, QE_IO_FAILURE, "cannot read bundle \"%s\"", file.c_str());
      return false;
    }
    return parseBundle(engine, name, text, bundle);
  }
  setError(&engine, QE_CONFIGURATION_BUNDLE_NOT_FOUND, "no bundle \"%.*s\" on the search path",
           static_cast<int>(name.size()), name.data());
  return false;
}

const Configuration* findConfiguration(Engine& engine, const Bundle& bundle, std::string_view name) {
  if (!checkName(engine, name, "configuration")) return nullptr;
  for (const Configuration& configuration : bundle.configurations)
    if (configuration.name == name) return &configuration;
  setError(&engine, QE_CONFIGURATION_NOT_FOUND, "bundle \"%s\" has no configuration \"%.*s\"", bundle.name.c_str(),
           static_cast<int>(name.size()), name.data());
  return nullptr;
}

std::vector<std::string> bundleNames(const std::vector<std::string>& directories) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const std::string& directory : directories) {
    std::error_code error;
    std::vector<std::string> here;
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
      const std::filesystem::path& path = it->path();
      if (path.extension() != kExtension || !it->is_regular_file(error)) continue;
      std::string name = path.stem().string();
      if (validName(name)) here.push_back(std::move(name));
    }
    std::sort(here.begin(), here.end());
    for (std::string& name : here)
      if (seen.insert(name).second) names.push_back(std::move(name));
  }
  return names;
}

bool runScript(Engine& engine, ManagerState& state, std::string& messages, std::string_view script) {
  bool ok = true;
  forEachLine(script, [&](int number, std::string_view line) {
    if (!ok) return;
    auto [command, rest] = splitWord(line);
    if (command.empty() || command.front() == '#') return;
    std::lock_guard<std::mutex> lock(state.mutex);
    if (command == "set") {
      auto [variable, value] = splitWord(rest);
      if (variable.empty()) {
        setError(&engine, QE_INVALID_CONFIGURATION, "script line %d: \"set\" needs a variable", number);
        ok = false;
        return;
      }
      state.environment[std::string(variable)] = expand(state, value);
    } else if (command == "message") {
      messages.append(expand(state, rest)).push_back('\n');
    } else {
      setError(&engine, QE_INVALID_CONFIGURATION, "script line %d: unknown command \"%.*s\"", number,
               static_cast<int>(command.size()), command.data());
      ok = false;
    }
  });
  return ok;
}

}  // namespace qecore::config

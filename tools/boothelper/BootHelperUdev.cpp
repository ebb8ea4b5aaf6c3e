// Finding the touch screen: the first input device whose key capabilities hold
// the touch button, and its event node.
#include "BootHelper.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <libudev.h>
#include <string>
#include <vector>

namespace {

bool hasTouchButton(const char *keys)
{
    std::vector<unsigned long> words;
    const char *p = keys;
    while (*p != '\0' && words.size() < 24) {
        char *end = nullptr;
        const unsigned long w = std::strtoul(p, &end, 16);
        if (end == p)
            break;
        words.push_back(w);
        p = end;
    }
    // The last word holds bits 0-31; the button is bit 330 (word 10, bit 10).
    if (words.size() <= 10)
        return false;
    const unsigned long word = words[words.size() - 1 - 10];
    return (word >> 10) & 1;
}

std::string eventNodeFor(const char *syspath)
{
    DIR *dir = opendir("/sys/class/input");
    if (dir == nullptr)
        return std::string();
    std::string result;
    while (dirent *entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, "event", 5) != 0)
            continue;
        const std::string link = std::string("/sys/class/input/") + entry->d_name;
        char resolved[PATH_MAX];
        if (realpath(link.c_str(), resolved) == nullptr)
            continue;
        if (std::strncmp(resolved, syspath, std::strlen(syspath)) == 0) {
            result = std::string("/dev/input/") + entry->d_name;
            break;
        }
    }
    closedir(dir);
    return result;
}

} // namespace

std::string BootHelper_FindTouchByUdev()
{
    udev *context = udev_new();
    if (context == nullptr) {
        std::puts("no udev");
        return std::string();
    }
    std::string found;
    udev_enumerate *enumerate = udev_enumerate_new(context);
    udev_enumerate_add_match_subsystem(enumerate, "input");
    udev_enumerate_scan_devices(enumerate);
    udev_list_entry *entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
    {
        if (!found.empty())
            break;
        udev_device *device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
        if (device == nullptr)
            continue;
        for (udev_device *d = device; d != nullptr; d = udev_device_get_parent_with_subsystem_devtype(d, "input", nullptr)) {
            if (udev_device_get_sysattr_value(d, "capabilities/ev") == nullptr)
                continue;
            const char *keys = udev_device_get_sysattr_value(d, "capabilities/key");
            if (keys != nullptr && hasTouchButton(keys))
                found = eventNodeFor(udev_device_get_syspath(device));
            break;
        }
        udev_device_unref(device);
    }
    udev_enumerate_unref(enumerate);
    udev_unref(context);
    return found;
}

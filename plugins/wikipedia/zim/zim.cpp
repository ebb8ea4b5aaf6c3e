// zim: answers questions about one ZIM file, one command per line on standard input; every
// answer ends with "___EOF___". Commands: findx PATH, mainurl, randomurl, search TITLE, title,
// author, publisher, date, description, language, quit. A file that cannot be opened, or an
// entry that cannot be read, answers empty. Diagnostics go to standard error only.
#include <zim/archive.h>
#include <zim/error.h>
#include <zim/item.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

constexpr char kMarker[] = "___EOF___";
// Larger entries are answered as not found: the reader holds an answer in memory whole.
constexpr zim::size_type kMaxEntryBytes = 64u * 1024 * 1024;

void answer(const std::string &bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fwrite(kMarker, 1, sizeof kMarker - 1, stdout);
    std::fflush(stdout);
}

std::string entryBytes(const zim::Archive &archive, const std::string &path)
{
    zim::Entry entry = archive.getEntryByPath(path);
    zim::Item item = entry.getItem(true);
    if (item.getSize() > kMaxEntryBytes)
        return std::string();
    const zim::Blob blob = item.getData();
    return std::string(blob.data(), blob.size());
}

std::string find(const zim::Archive &archive, const std::string &path)
{
    try {
        return entryBytes(archive, path);
    } catch (const zim::EntryNotFound &) {
    }
    // "A/rest" (a one-letter namespace of older files): try "rest".
    if (path.size() > 2 && path[1] == '/')
        return entryBytes(archive, path.substr(2));
    throw zim::EntryNotFound("no entry " + path);
}

std::string respond(const zim::Archive &archive, const std::string &command, const std::string &argument)
{
    if (command == "findx")
        return find(archive, argument);
    if (command == "mainurl")
        return archive.getMainEntry().getItem(true).getPath();
    if (command == "randomurl")
        return archive.getRandomEntry().getItem(true).getPath();
    if (command == "search") {
        std::string lines;
        for (const zim::Entry &entry : archive.findByTitle(argument)) {
            lines += entry.getPath();
            lines += '\n';
        }
        return lines;
    }
    static const std::pair<const char *, const char *> metadata[] = {
        {"title", "Title"},     {"author", "Creator"},           {"publisher", "Publisher"},
        {"date", "Date"},       {"description", "Description"}, {"language", "Language"},
    };
    for (const auto &[name, key] : metadata) {
        if (command == name)
            return archive.getMetadata(key);
    }
    return std::string();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zim FILE\n");
        return 2;
    }
    std::unique_ptr<zim::Archive> archive;
    try {
        archive = std::make_unique<zim::Archive>(argv[1]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "zim: %s: %s\n", argv[1], e.what());
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "quit")
            break;
        const std::size_t space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
        std::string reply;
        if (archive) {
            try {
                reply = respond(*archive, command, argument);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "zim: %s: %s\n", line.c_str(), e.what());
                reply.clear();
            }
        }
        answer(reply);
    }
    return 0;
}

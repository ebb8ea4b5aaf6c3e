// unrar, as far as the comics plug-in uses it:
//   unrar vb PATH                 each entry name and "\n", in archive order
//   unrar p -ierr -- PATH NAME    the entry named exactly NAME to standard output
// Nothing is extracted to disk and names are never patterns. Errors go to standard error
// with a non-zero exit status.
#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

archive *openArchive(const char *path)
{
    archive *a = archive_read_new();
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    if (archive_read_open_filename(a, path, 64 * 1024) != ARCHIVE_OK) {
        std::fprintf(stderr, "unrar: %s: %s\n", path, archive_error_string(a));
        archive_read_free(a);
        return nullptr;
    }
    return a;
}

int list(const char *path)
{
    archive *a = openArchive(path);
    if (a == nullptr)
        return 1;
    archive_entry *entry = nullptr;
    int status = 0;
    int r;
    while ((r = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
        const char *name = archive_entry_pathname_utf8(entry);
        if (name == nullptr)
            name = archive_entry_pathname(entry);
        std::fprintf(stdout, "%s\n", name != nullptr ? name : "");
    }
    if (r != ARCHIVE_EOF) {
        std::fprintf(stderr, "unrar: %s: %s\n", path, archive_error_string(a));
        status = 1;
    }
    archive_read_free(a);
    return status;
}

int print(const char *path, const char *wanted)
{
    archive *a = openArchive(path);
    if (a == nullptr)
        return 1;
    archive_entry *entry = nullptr;
    int r;
    while ((r = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
        const char *name = archive_entry_pathname_utf8(entry);
        if (name == nullptr)
            name = archive_entry_pathname(entry);
        if (name == nullptr || std::strcmp(name, wanted) != 0)
            continue;
        char buffer[64 * 1024];
        la_ssize_t n;
        while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0) {
            if (std::fwrite(buffer, 1, static_cast<size_t>(n), stdout) != static_cast<size_t>(n)) {
                archive_read_free(a);
                return 1;
            }
        }
        const int status = n < 0 ? 1 : 0;
        if (n < 0)
            std::fprintf(stderr, "unrar: %s: %s\n", wanted, archive_error_string(a));
        archive_read_free(a);
        return status;
    }
    if (r != ARCHIVE_EOF)
        std::fprintf(stderr, "unrar: %s: %s\n", path, archive_error_string(a));
    else
        std::fprintf(stderr, "unrar: %s: no such entry\n", wanted);
    archive_read_free(a);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "vb") == 0)
        return list(argv[2]);
    if (argc == 6 && std::strcmp(argv[1], "p") == 0 && std::strcmp(argv[2], "-ierr") == 0
        && std::strcmp(argv[3], "--") == 0)
        return print(argv[4], argv[5]);
    std::fprintf(stderr, "usage: unrar vb PATH | unrar p -ierr -- PATH NAME\n");
    return 2;
}

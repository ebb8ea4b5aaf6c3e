/* mudraw: page count or one page as PNG, over libmupdf (see README.md). */
#include <mupdf/fitz.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define MAX_SPOOL_BYTES (512L * 1024 * 1024)

static char spool_path[4096];

static void remove_spool(void)
{
    if (spool_path[0] != '\0') {
        unlink(spool_path);
        spool_path[0] = '\0';
    }
}

static int usage(void)
{
    fprintf(stderr, "usage: mudraw -o - -F png -C INPUT | mudraw -w W -h H -o - -F png INPUT N-N\n");
    return 2;
}

/* Copies standard input into a private temporary file; its name in spool_path. */
static int spool_stdin(void)
{
    const char *dir = getenv("TMPDIR");
    if (dir == NULL || dir[0] != '/')
        dir = "/tmp";
    if (snprintf(spool_path, sizeof spool_path, "%s/mudraw-XXXXXX", dir) >= (int)sizeof spool_path) {
        spool_path[0] = '\0';
        fprintf(stderr, "mudraw: TMPDIR is too long\n");
        return -1;
    }
    int fd = mkstemp(spool_path); /* mode 0600 */
    if (fd < 0) {
        spool_path[0] = '\0';
        fprintf(stderr, "mudraw: cannot make a temporary file: %s\n", strerror(errno));
        return -1;
    }
    char buffer[65536];
    long total = 0;
    for (;;) {
        ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fprintf(stderr, "mudraw: reading standard input: %s\n", strerror(errno));
            close(fd);
            return -1;
        }
        total += n;
        if (total > MAX_SPOOL_BYTES) {
            fprintf(stderr, "mudraw: standard input is too large\n");
            close(fd);
            return -1;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(fd, buffer + done, (size_t)(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                fprintf(stderr, "mudraw: writing the temporary file: %s\n", strerror(errno));
                close(fd);
                return -1;
            }
            done += w;
        }
    }
    return close(fd);
}

/* The magic for a spooled document, from its first bytes. */
static const char *sniff(const char *path)
{
    unsigned char head[4] = {0, 0, 0, 0};
    FILE *f = fopen(path, "rb");
    if (f != NULL) {
        if (fread(head, 1, sizeof head, f) != sizeof head)
            head[0] = 0;
        fclose(f);
    }
    if (head[0] == 'P' && head[1] == 'K')
        return "application/vnd.ms-xpsdocument";
    return "application/pdf";
}

static int parse_range(const char *text, int *page)
{
    char *end = NULL;
    errno = 0;
    long first = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '-' || first < 0 || first > 1000000)
        return -1;
    const char *second_text = end + 1;
    long second = strtol(second_text, &end, 10);
    if (errno != 0 || end == second_text || *end != '\0' || second != first)
        return -1;
    *page = (int)first;
    return 0;
}

/* Opens the document and answers the call; kept apart from main so that nothing main changes
 * lives across the library's setjmp-based error handling. */
static int answer(const char *path, const char *magic, int count, int page, int width, int height)
{
    fz_context *ctx = fz_new_context(NULL, NULL, FZ_STORE_DEFAULT);
    if (ctx == NULL)
        return 1;
    volatile int status = 0;
    fz_document *doc = NULL;
    fz_stream *stream = NULL;
    fz_pixmap *pix = NULL;
    fz_output *out = NULL;
    fz_var(doc);
    fz_var(stream);
    fz_var(pix);
    fz_var(out);
    fz_try(ctx)
    {
        fz_register_document_handlers(ctx);
        if (magic != NULL) {
            stream = fz_open_file(ctx, path);
            doc = fz_open_document_with_stream(ctx, magic, stream);
        } else {
            doc = fz_open_document(ctx, path);
        }
        int pages = fz_count_pages(ctx, doc);
        if (count) {
            printf("%d\n", pages);
        } else {
            if (page >= pages)
                fz_throw(ctx, FZ_ERROR_GENERIC, "no page %d (the document has %d)", page, pages);
            fz_page *p = fz_load_page(ctx, doc, page);
            fz_rect bounds = fz_bound_page(ctx, p);
            float w = bounds.x1 - bounds.x0, h = bounds.y1 - bounds.y0;
            float scale = 1;
            if (w > 0 && h > 0) {
                float sx = width / w, sy = height / h;
                scale = sx < sy ? sx : sy;
            }
            fz_drop_page(ctx, p);
            pix = fz_new_pixmap_from_page_number(ctx, doc, page, fz_scale(scale, scale), fz_device_rgb(ctx), 0);
            out = fz_stdout(ctx);
            fz_write_pixmap_as_png(ctx, out, pix);
            fz_close_output(ctx, out);
        }
    }
    fz_always(ctx)
    {
        fz_drop_pixmap(ctx, pix);
        fz_drop_document(ctx, doc);
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx)
    {
        fprintf(stderr, "mudraw: %s\n", fz_caught_message(ctx));
        status = 1;
    }
    fz_drop_context(ctx);
    return status;
}

int main(int argc, char **argv)
{
    int count = 0, width = 0, height = 0;
    const char *input = NULL, *range = NULL, *output = NULL, *format = NULL;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (strcmp(a, "-C") == 0)
            count = 1;
        else if ((strcmp(a, "-w") == 0 || strcmp(a, "-h") == 0 || strcmp(a, "-o") == 0 || strcmp(a, "-F") == 0)
                 && i + 1 < argc) {
            const char *v = argv[++i];
            if (a[1] == 'w')
                width = atoi(v);
            else if (a[1] == 'h')
                height = atoi(v);
            else if (a[1] == 'o')
                output = v;
            else
                format = v;
        } else if (input == NULL)
            input = a;
        else if (range == NULL)
            range = a;
        else
            return usage();
    }
    if (input == NULL || output == NULL || strcmp(output, "-") != 0 || (format != NULL && strcmp(format, "png") != 0))
        return usage();
    int page = 0;
    if (!count && (range == NULL || parse_range(range, &page) != 0 || width <= 0 || height <= 0 || width > 20000
                   || height > 20000))
        return usage();

    const char *path = input;
    const char *magic = NULL;
    if (strcmp(input, "-") == 0) {
        atexit(remove_spool);
        if (spool_stdin() != 0) {
            remove_spool();
            return 1;
        }
        path = spool_path;
        magic = sniff(path);
    }

    const int status = answer(path, magic, count, page, width, height);
    remove_spool();
    fflush(stdout);
    return status;
}

// Timing of the layer as the reader uses it: a 200-page text document, each page painted
// into a 600 x 800 bitmap through its display matrix, and a search for a word that occurs
// once on every page. Prints milliseconds; not a test.
#include "pdfsdk/pdfsdk.h"
#include "PdfFixtures.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

int main()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.pdf");
    pdffixtures::Document doc;
    for (int i = 0; i < 200; ++i) {
        pdffixtures::Page page;
        for (int line = 0; line < 40; ++line) {
            const QString text = line == 20 ? QStringLiteral("page %1 holds the marker word zephyr once").arg(i)
                                             : QStringLiteral("line %1 of page %2 with ordinary words to read").arg(line).arg(i);
            page.texts.push_back({72, 60 + line * 17.0, text, 11});
        }
        doc.pages.push_back(page);
    }
    if (!pdffixtures::writeCairoPdf(path, doc)) {
        std::fprintf(stderr, "could not write the document\n");
        return 1;
    }

    pdfsdk::PDFDoc pdf(path.toUtf8().constData());
    if (pdf.Load() != 0) {
        std::fprintf(stderr, "could not load the document\n");
        return 1;
    }
    std::vector<unsigned char> pixels(size_t(600) * 800 * 4);
    pdfsdk::Bitmap bitmap(600, 800, pdfsdk::Bitmap::kDIBArgb, pixels.data(), 0);
    pdfsdk::Renderer renderer(bitmap, false);
    const QRect whole(0, 0, 600, 800);
    renderer.SetClipRect(&whole);

    QElapsedTimer clock;
    clock.start();
    const int pages = pdf.GetPageCount();
    for (int i = 0; i < pages; ++i) {
        pdfsdk::PDFPage page = pdf.GetPage(i);
        pdfsdk::Progressive parse = page.StartParse();
        parse.Continue();
        bitmap.FillRect(0, &whole);
        pdfsdk::Progressive render = renderer.StartRender(page, page.GetDisplayMatrix(0, 0, 600, 800, 0));
        if (render.Continue() != pdfsdk::Progressive::kFinished) {
            std::fprintf(stderr, "render failed on page %d\n", i);
            return 1;
        }
    }
    const double renderMs = double(clock.nsecsElapsed()) / 1e6;

    clock.restart();
    pdfsdk::TextSearch search(pdf);
    search.SetStartPage(0);
    search.SetEndPage(pages - 1);
    search.SetPattern(QStringLiteral("zephyr"));
    int found = 0;
    while (search.FindNext())
        ++found;
    const double searchMs = double(clock.nsecsElapsed()) / 1e6;

    std::printf("pages %d, render %.2f ms per page (600 x 800), search %.1f ms for %d matches\n", pages,
                renderMs / pages, searchMs, found);
    return found == pages ? 0 : 1;
}

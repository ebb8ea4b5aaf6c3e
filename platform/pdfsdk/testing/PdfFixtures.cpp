#include "PdfFixtures.h"

#include <QFile>

#include <cairo-pdf.h>
#include <cairo.h>

namespace pdffixtures {

Document pagesOnly(std::vector<Page> pages)
{
    Document doc;
    doc.pages = std::move(pages);
    return doc;
}

bool writeCairoPdf(const QString &path, const Document &doc)
{
    if (doc.pages.empty())
        return false;
    const QByteArray file = path.toUtf8();
    cairo_surface_t *surface =
        cairo_pdf_surface_create(file.constData(), doc.pages.front().width, doc.pages.front().height);
    auto meta = [&](cairo_pdf_metadata_t key, const QString &value) {
        if (!value.isEmpty())
            cairo_pdf_surface_set_metadata(surface, key, value.toUtf8().constData());
    };
    meta(CAIRO_PDF_METADATA_TITLE, doc.title);
    meta(CAIRO_PDF_METADATA_AUTHOR, doc.author);
    meta(CAIRO_PDF_METADATA_SUBJECT, doc.subject);
    meta(CAIRO_PDF_METADATA_KEYWORDS, doc.keywords);
    meta(CAIRO_PDF_METADATA_CREATOR, doc.creator);
    meta(CAIRO_PDF_METADATA_CREATE_DATE, doc.creationDate);

    cairo_t *cr = cairo_create(surface);
    for (size_t i = 0; i < doc.pages.size(); ++i) {
        const Page &page = doc.pages[i];
        cairo_pdf_surface_set_size(surface, page.width, page.height);
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (const QRectF &r : page.blackRects) {
            cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
            cairo_fill(cr);
        }
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        for (const Text &t : page.texts) {
            cairo_set_font_size(cr, t.size);
            cairo_move_to(cr, t.x, t.y);
            cairo_show_text(cr, t.text.toUtf8().constData());
        }
        if (i == 0) {
            std::vector<int> ids;
            for (const OutlineEntry &entry : doc.outline) {
                const int parent = entry.parent > 0 && size_t(entry.parent) <= ids.size() ? ids[size_t(entry.parent - 1)]
                                                                                        : CAIRO_PDF_OUTLINE_ROOT;
                const QByteArray link = "page=" + QByteArray::number(entry.page + 1);
                ids.push_back(cairo_pdf_surface_add_outline(surface, parent, entry.title.toUtf8().constData(),
                                                            link.constData(), cairo_pdf_outline_flags_t(0)));
            }
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

QByteArray handWrittenPdf(const QList<QByteArray> &objects, const QByteArray &trailerExtra)
{
    QByteArray out = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(qlonglong(offset)).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R " + trailerExtra
           + " >>\nstartxref\n" + QByteArray::number(qlonglong(xref)) + "\n%%EOF\n";
    return out;
}

QByteArray pdfWithMediaBox(const QByteArray &mediaBox)
{
    return handWrittenPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [" + mediaBox + "] >>"});
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace pdffixtures

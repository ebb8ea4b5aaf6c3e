#include "pdfsdk/pdfsdk.h"

#include <poppler-qt5.h>

#include <QFileInfo>
#include <QColor>
#include <QImage>
#include <QLinkedList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace pdfsdk {

namespace {

constexpr int kMaxBitmapSide = 16384;

bool usableSide(double v) { return std::isfinite(v) && v > 0; }

// Saturating: NaN gives 0, out-of-range values the nearest limit.
int saturatingInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(v);
}

void checkPageSize(float width, float height)
{
    if (!usableSide(width) || !usableSide(height))
        throw Exception("page has no usable size");
}

// Lets poppler's console chatter about damaged files go nowhere.
void quietPoppler(const QString &, const QVariant &) {}

} // namespace

// ---------------------------------------------------------------- geometry

void FloatRect::Normalize()
{
    if (left > right)
        std::swap(left, right);
    if (bottom > top)
        std::swap(bottom, top);
}

namespace {
// Result of applying first, then second.
Matrix compose(const Matrix &first, const Matrix &second)
{
    return Matrix(first.a * second.a + first.b * second.c, first.a * second.b + first.b * second.d,
                  first.c * second.a + first.d * second.c, first.c * second.b + first.d * second.d,
                  first.e * second.a + first.f * second.c + second.e, first.e * second.b + first.f * second.d + second.f);
}
} // namespace

void Matrix::Concat(const Matrix &m, bool prepended)
{
    *this = prepended ? compose(m, *this) : compose(*this, m);
}

void Matrix::ConcatInverse(const Matrix &m, bool prepended)
{
    Concat(m.GetInverse(), prepended);
}

Matrix Matrix::GetInverse() const
{
    const double det = double(a) * d - double(b) * c;
    if (det == 0 || !std::isfinite(det))
        throw Exception("matrix cannot be inverted");
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    const double ie = -(e * ia + f * ic), iff = -(e * ib + f * id);
    return Matrix(float(ia), float(ib), float(ic), float(id), float(ie), float(iff));
}

void Matrix::TransformPoint(float &x, float &y) const
{
    const float nx = a * x + c * y + e;
    const float ny = b * x + d * y + f;
    x = nx;
    y = ny;
}

FloatRect Matrix::TransformRect(const FloatRect &rect) const
{
    float xs[4] = {rect.left, rect.right, rect.left, rect.right};
    float ys[4] = {rect.bottom, rect.bottom, rect.top, rect.top};
    for (int i = 0; i < 4; ++i)
        TransformPoint(xs[i], ys[i]);
    return FloatRect(*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
                     *std::max_element(ys, ys + 4));
}

float Matrix::GetUnitArea() const
{
    return std::fabs(a * d - b * c);
}

// ---------------------------------------------------------------- progressive work

int Progressive::Continue()
{
    if (m_state != kToBeContinued)
        return m_state;
    bool ok = false;
    try {
        ok = m_work ? m_work() : false;
    } catch (const Exception &) {
        ok = false;
    }
    m_state = ok ? kFinished : kError;
    m_rate = 100;
    return m_state;
}

// ---------------------------------------------------------------- documents

PDFDoc::PDFDoc(const char *path)
    : m_path(QString::fromUtf8(path ? path : ""))
{
}

PDFDoc::~PDFDoc() = default;

int PDFDoc::Load(const QByteArray &password)
{
    m_doc.reset();
    m_pageCount = -1;
    static const bool quiet = [] {
        Poppler::setDebugErrorFunction(quietPoppler, QVariant());
        return true;
    }();
    (void)quiet;
    if (!QFileInfo(m_path).isFile())
        return kErrFile;
    std::shared_ptr<Poppler::Document> doc(Poppler::Document::load(m_path, QByteArray(), password));
    if (!doc)
        return kErrFormat;
    if (doc->isLocked())
        return kErrPassword;
    doc->setRenderHint(Poppler::Document::Antialiasing, true);
    doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
    m_doc = std::move(doc);
    return kErrSuccess;
}

int PDFDoc::GetPageCount() const
{
    if (!m_doc)
        return 0;
    if (m_pageCount >= 0)
        return m_pageCount;
    // A page tree may claim more pages than it holds: find the last page that exists.
    int count = std::max(0, m_doc->numPages());
    auto exists = [&](int index) { return std::unique_ptr<Poppler::Page>(m_doc->page(index)) != nullptr; };
    if (count > 0 && !exists(count - 1)) {
        int lo = 0, hi = count - 1; // pages [0, lo) exist; hi does not
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (exists(mid))
                lo = mid + 1;
            else
                hi = mid;
        }
        count = lo;
    }
    m_pageCount = count;
    return count;
}

PageBasicInfo PDFDoc::GetPageBasicInfo(int index) const
{
    if (!m_doc || index < 0 || index >= GetPageCount())
        throw Exception("page index out of range");
    std::unique_ptr<Poppler::Page> page(m_doc->page(index));
    if (!page)
        throw Exception("page cannot be read");
    const QSizeF size = page->pageSizeF();
    PageBasicInfo info;
    info.width = float(size.width());
    info.height = float(size.height());
    info.rotation = int(page->orientation());
    checkPageSize(info.width, info.height);
    return info;
}

PDFPage PDFDoc::GetPage(int index) const
{
    if (!m_doc || index < 0 || index >= GetPageCount())
        throw Exception("page index out of range");
    PDFPage page;
    page.m_doc = m_doc;
    page.m_index = index;
    return page;
}

Bookmark PDFDoc::GetRootBookmark() const
{
    Bookmark root;
    if (!m_doc)
        return root;
    root.m_doc = m_doc;
    root.m_isRoot = true;
    return root;
}

bool PDFDoc::SaveAs(const char *path, int) const
{
    if (!m_doc || !path)
        return false;
    std::unique_ptr<Poppler::PDFConverter> converter(m_doc->pdfConverter());
    converter->setOutputFileName(QString::fromUtf8(path));
    converter->setPDFOptions(converter->pdfOptions() | Poppler::PDFConverter::WithChanges);
    return converter->convert();
}

// ---------------------------------------------------------------- pages

Progressive PDFPage::StartParse(int, void *, bool)
{
    return Progressive([this] {
        if (!m_doc || m_index < 0)
            return false;
        if (!m_page)
            m_page.reset(m_doc->page(m_index));
        if (!m_page)
            return false;
        const QSizeF size = m_page->pageSizeF();
        m_width = float(size.width());
        m_height = float(size.height());
        checkPageSize(m_width, m_height);
        m_parsed = true;
        return true;
    });
}

float PDFPage::GetWidth() const
{
    if (!m_parsed)
        throw Exception("page is not parsed");
    return m_width;
}

float PDFPage::GetHeight() const
{
    if (!m_parsed)
        throw Exception("page is not parsed");
    return m_height;
}

Matrix PDFPage::GetDisplayMatrix(int left, int top, int width, int height, int rotate) const
{
    if (!m_parsed)
        throw Exception("page is not parsed");
    if (rotate != 0)
        throw Exception("only rotation 0 is offered");
    checkPageSize(m_width, m_height);
    const float w = float(width), h = float(height);
    return Matrix(w / m_width, 0, 0, -h / m_height, float(left), float(top) + h);
}

// ---------------------------------------------------------------- annotations

struct AnnotHandle {
    Poppler::Annotation *annot = nullptr;
    explicit AnnotHandle(Poppler::Annotation *a) : annot(a) {}
    ~AnnotHandle() { delete annot; }
    AnnotHandle(const AnnotHandle &) = delete;
    AnnotHandle &operator=(const AnnotHandle &) = delete;
};

Poppler::Annotation *Annot::poppler() const
{
    return m_annot ? m_annot->annot : nullptr;
}

void PDFPage::loadPage() const
{
    if (!m_page && m_doc && m_index >= 0)
        m_page.reset(m_doc->page(m_index));
    if (!m_page)
        throw Exception("page cannot be read");
}

const std::vector<std::shared_ptr<AnnotHandle>> &PDFPage::annots() const
{
    loadPage();
    if (!m_annots) {
        auto list = std::make_shared<std::vector<std::shared_ptr<AnnotHandle>>>();
        for (Poppler::Annotation *a : m_page->annotations())
            list->push_back(std::make_shared<AnnotHandle>(a));
        m_annots = std::move(list);
    }
    return *m_annots;
}

int PDFPage::GetAnnotCount() const
{
    return int(annots().size());
}

Annot PDFPage::GetAnnot(int index) const
{
    const auto &list = annots();
    if (index < 0 || size_t(index) >= list.size())
        throw Exception("annotation index out of range");
    Annot annot;
    annot.m_annot = list[size_t(index)];
    const QSizeF size = m_page->pageSizeF();
    annot.m_pageWidth = float(size.width());
    annot.m_pageHeight = float(size.height());
    return annot;
}

bool PDFPage::RemoveAnnot(const Annot &annot)
{
    if (annot.IsEmpty())
        return false;
    loadPage();
    const auto &list = annots();
    auto it = std::find(list.begin(), list.end(), annot.m_annot);
    if (it == list.end())
        return false;
    // poppler deletes the object it removes; every copy of the handle then reads as empty.
    m_page->removeAnnotation(annot.m_annot->annot);
    annot.m_annot->annot = nullptr;
    auto remaining = std::make_shared<std::vector<std::shared_ptr<AnnotHandle>>>();
    for (const auto &a : list) {
        if (a != annot.m_annot)
            remaining->push_back(a);
    }
    m_annots = std::move(remaining);
    return true;
}

Annot PDFPage::AddAnnot(int type, const FloatRect &rect)
{
    loadPage();
    const QSizeF size = m_page->pageSizeF();
    checkPageSize(float(size.width()), float(size.height()));
    annots(); // the list as it was, before poppler learns of the new one
    Poppler::Annotation *ink = nullptr;
    switch (type) {
    case Annot::kInk:
        ink = new Poppler::InkAnnotation;
        break;
    case Annot::kHighlight:
    case Annot::kUnderline:
    case Annot::kSquiggly:
    case Annot::kStrikeOut: {
        auto *markup = new Poppler::HighlightAnnotation;
        markup->setHighlightType(type == Annot::kHighlight   ? Poppler::HighlightAnnotation::Highlight
                                 : type == Annot::kUnderline ? Poppler::HighlightAnnotation::Underline
                                 : type == Annot::kSquiggly  ? Poppler::HighlightAnnotation::Squiggly
                                                             : Poppler::HighlightAnnotation::StrikeOut);
        ink = markup;
        break;
    }
    default:
        throw Exception("annotation type not offered");
    }
    ink->setBoundary(QRectF(double(rect.left) / size.width(), 1.0 - double(rect.top) / size.height(),
                            double(rect.right - rect.left) / size.width(), double(rect.top - rect.bottom) / size.height()));
    // poppler keeps the object tied to the page after adding; we keep owning it.
    m_page->addAnnotation(ink);
    auto handle = std::make_shared<AnnotHandle>(ink);
    m_annots->push_back(handle);
    Annot annot;
    annot.m_annot = handle;
    annot.m_pageWidth = float(size.width());
    annot.m_pageHeight = float(size.height());
    return annot;
}

Annot PDFPage::GetAnnotAtDevicePoint(float x, float y, float tolerance, const Matrix &matrix) const
{
    const int count = GetAnnotCount();
    for (int i = count - 1; i >= 0; --i) {
        Annot annot = GetAnnot(i);
        FloatRect device = matrix.TransformRect(annot.GetRect());
        if (x >= device.left - tolerance && x <= device.right + tolerance && y >= device.bottom - tolerance
            && y <= device.top + tolerance)
            return annot;
    }
    return Annot();
}

int Annot::GetType() const
{
    const Poppler::Annotation *a = poppler();
    if (!a)
        return kUnknownType;
    switch (a->subType()) {
    case Poppler::Annotation::AText:
        return static_cast<const Poppler::TextAnnotation *>(a)->textType() == Poppler::TextAnnotation::InPlace
                   ? kFreeText
                   : kNote;
    case Poppler::Annotation::ALine:
        return kLine;
    case Poppler::Annotation::AGeom:
        return static_cast<const Poppler::GeomAnnotation *>(a)->geomType() == Poppler::GeomAnnotation::InscribedCircle
                   ? kCircle
                   : kSquare;
    case Poppler::Annotation::AHighlight:
        switch (static_cast<const Poppler::HighlightAnnotation *>(a)->highlightType()) {
        case Poppler::HighlightAnnotation::Highlight:
            return kHighlight;
        case Poppler::HighlightAnnotation::Squiggly:
            return kSquiggly;
        case Poppler::HighlightAnnotation::Underline:
            return kUnderline;
        case Poppler::HighlightAnnotation::StrikeOut:
            return kStrikeOut;
        }
        return kHighlight;
    case Poppler::Annotation::AStamp:
        return kStamp;
    case Poppler::Annotation::AInk:
        return kInk;
    case Poppler::Annotation::ALink:
        return kLink;
    case Poppler::Annotation::ACaret:
        return kCaret;
    case Poppler::Annotation::AFileAttachment:
        return kFileAttachment;
    case Poppler::Annotation::ASound:
        return kSound;
    case Poppler::Annotation::AMovie:
        return kMovie;
    case Poppler::Annotation::AScreen:
        return kScreen;
    case Poppler::Annotation::AWidget:
        return kWidget;
    default:
        return kUnknownType;
    }
}

QString Annot::GetUniqueID() const
{
    return poppler() ? poppler()->uniqueName() : QString();
}

FloatRect Annot::GetRect() const
{
    if (!poppler())
        return FloatRect();
    // poppler's boundary is normalised to the page, y down.
    // Computed in double and kept in single precision, which absorbs the normalising.
    const QRectF r = poppler()->boundary();
    const double w = m_pageWidth, h = m_pageHeight;
    FloatRect rect(float(r.left() * w), float(h - r.bottom() * h), float(r.right() * w), float(h - r.top() * h));
    rect.Normalize();
    return rect;
}

Action Annot::GetAction() const
{
    Action action;
    if (!poppler() || poppler()->subType() != Poppler::Annotation::ALink)
        return action;
    const Poppler::Link *link = static_cast<const Poppler::LinkAnnotation *>(poppler())->linkDestination();
    if (!link)
        return action;
    switch (link->linkType()) {
    case Poppler::Link::Goto: {
        const auto *go = static_cast<const Poppler::LinkGoto *>(link);
        action.type = go->isExternal() ? Action::kActionTypeGoToR : Action::kActionTypeGoto;
        if (!go->isExternal() && go->destination().pageNumber() > 0)
            action.pageIndex = go->destination().pageNumber() - 1;
        break;
    }
    case Poppler::Link::Execute:
        action.type = Action::kActionTypeLaunch;
        break;
    case Poppler::Link::Browse:
        action.type = Action::kActionTypeURI;
        action.uri = static_cast<const Poppler::LinkBrowse *>(link)->url().toUtf8();
        break;
    case Poppler::Link::Action:
        action.type = Action::kActionTypeNamed;
        break;
    case Poppler::Link::Sound:
        action.type = Action::kActionTypeSound;
        break;
    case Poppler::Link::Movie:
        action.type = Action::kActionTypeMovie;
        break;
    case Poppler::Link::Rendition:
        action.type = Action::kActionTypeRendition;
        break;
    case Poppler::Link::JavaScript:
        action.type = Action::kActionTypeJavaScript;
        break;
    case Poppler::Link::OCGState:
        action.type = Action::kActionTypeSetOCGState;
        break;
    case Poppler::Link::Hide:
        action.type = Action::kActionTypeHide;
        break;
    default:
        break;
    }
    return action;
}

namespace {
Poppler::Annotation *needAnnot(const Annot &annot)
{
    Poppler::Annotation *a = annot.poppler();
    if (!a)
        throw Exception("annotation is empty");
    return a;
}
} // namespace

void Annot::SetUniqueID(const QString &id)
{
    needAnnot(*this)->setUniqueName(id);
}

uint32_t Annot::GetBorderColor() const
{
    return uint32_t(needAnnot(*this)->style().color().rgba());
}

void Annot::SetBorderColor(uint32_t argb)
{
    Poppler::Annotation *a = needAnnot(*this);
    Poppler::Annotation::Style style = a->style();
    style.setColor(QColor::fromRgb(QRgb(argb | 0xFF000000u)));
    a->setStyle(style);
}

float Annot::GetBorderWidth() const
{
    return float(needAnnot(*this)->style().width());
}

void Annot::SetBorderWidth(float width)
{
    Poppler::Annotation *a = needAnnot(*this);
    Poppler::Annotation::Style style = a->style();
    style.setWidth(double(width));
    a->setStyle(style);
}

float Annot::GetOpacity() const
{
    return float(needAnnot(*this)->style().opacity());
}

void Annot::SetOpacity(float opacity)
{
    Poppler::Annotation *a = needAnnot(*this);
    Poppler::Annotation::Style style = a->style();
    style.setOpacity(double(std::clamp(opacity, 0.0f, 1.0f)));
    a->setStyle(style);
}

void Annot::SetCreationDateTime(const QDateTime &time)
{
    needAnnot(*this)->setCreationDate(time);
}

void Annot::SetModifiedDateTime(const QDateTime &time)
{
    needAnnot(*this)->setModificationDate(time);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
Path Annot::GetInkList() const
{
    Path path;
    const Poppler::Annotation *a = needAnnot(*this);
    if (a->subType() != Poppler::Annotation::AInk)
        throw Exception("not an ink annotation");
    // poppler normalises to the page; single precision absorbs the rounding of the way back.
    for (const QLinkedList<QPointF> &stroke : static_cast<const Poppler::InkAnnotation *>(a)->inkPaths()) {
        bool first = true;
        for (const QPointF &p : stroke) {
            const float x = float(p.x() * double(m_pageWidth));
            const float y = float((1.0 - p.y()) * double(m_pageHeight));
            if (first)
                path.MoveTo(x, y);
            else
                path.LineTo(x, y);
            first = false;
        }
    }
    return path;
}

void Annot::SetInkList(const Path &path)
{
    Poppler::Annotation *a = needAnnot(*this);
    if (a->subType() != Poppler::Annotation::AInk)
        throw Exception("not an ink annotation");
    checkPageSize(m_pageWidth, m_pageHeight);
    QList<QLinkedList<QPointF>> strokes;
    for (const Path::Point &p : path.points()) {
        if (p.type == Path::kTypeMoveTo || strokes.isEmpty())
            strokes.append(QLinkedList<QPointF>());
        strokes.last().append(QPointF(double(p.x) / m_pageWidth, 1.0 - double(p.y) / m_pageHeight));
    }
    static_cast<Poppler::InkAnnotation *>(a)->setInkPaths(strokes);
}

namespace {
// poppler's quads run upper-left, upper-right, lower-right, lower-left, normalised, y down.
QPointF toPoppler(const PointF &p, float width, float height)
{
    return QPointF(double(p.x) / width, 1.0 - double(p.y) / height);
}
PointF fromPoppler(const QPointF &p, float width, float height)
{
    return PointF{float(p.x() * double(width)), float((1.0 - p.y()) * double(height))};
}
} // namespace

std::vector<QuadPoints> Annot::GetQuadPoints() const
{
    const Poppler::Annotation *a = needAnnot(*this);
    if (a->subType() != Poppler::Annotation::AHighlight)
        throw Exception("not a text markup annotation");
    std::vector<QuadPoints> quads;
    for (const Poppler::HighlightAnnotation::Quad &q : static_cast<const Poppler::HighlightAnnotation *>(a)->highlightQuads()) {
        quads.push_back({fromPoppler(q.points[0], m_pageWidth, m_pageHeight), fromPoppler(q.points[1], m_pageWidth, m_pageHeight),
                         fromPoppler(q.points[3], m_pageWidth, m_pageHeight), fromPoppler(q.points[2], m_pageWidth, m_pageHeight)});
    }
    return quads;
}

void Annot::SetQuadPoints(const std::vector<QuadPoints> &quads)
{
    Poppler::Annotation *a = needAnnot(*this);
    if (a->subType() != Poppler::Annotation::AHighlight)
        throw Exception("not a text markup annotation");
    checkPageSize(m_pageWidth, m_pageHeight);
    QList<Poppler::HighlightAnnotation::Quad> list;
    for (const QuadPoints &q : quads) {
        Poppler::HighlightAnnotation::Quad quad{};
        quad.points[0] = toPoppler(q.first, m_pageWidth, m_pageHeight);
        quad.points[1] = toPoppler(q.second, m_pageWidth, m_pageHeight);
        quad.points[2] = toPoppler(q.fourth, m_pageWidth, m_pageHeight);
        quad.points[3] = toPoppler(q.third, m_pageWidth, m_pageHeight);
        quad.capStart = false;
        quad.capEnd = false;
        quad.feather = 0.1;
        list.append(quad);
    }
    static_cast<Poppler::HighlightAnnotation *>(a)->setHighlightQuads(list);
}

void Annot::ResetAppearanceStream()
{
    Poppler::Annotation *a = needAnnot(*this);
    if (a->subType() == Poppler::Annotation::AHighlight) {
        const std::vector<QuadPoints> quads = GetQuadPoints();
        if (quads.empty())
            return;
        FloatRect bounds(quads[0].first.x, quads[0].first.y, quads[0].first.x, quads[0].first.y);
        for (const QuadPoints &q : quads) {
            for (const PointF &p : {q.first, q.second, q.third, q.fourth}) {
                bounds.left = std::min(bounds.left, p.x);
                bounds.right = std::max(bounds.right, p.x);
                bounds.bottom = std::min(bounds.bottom, p.y);
                bounds.top = std::max(bounds.top, p.y);
            }
        }
        a->setBoundary(QRectF(double(bounds.left) / m_pageWidth, 1.0 - double(bounds.top) / m_pageHeight,
                              double(bounds.right - bounds.left) / m_pageWidth,
                              double(bounds.top - bounds.bottom) / m_pageHeight));
        return;
    }
    if (a->subType() != Poppler::Annotation::AInk)
        return;
    const Path path = GetInkList();
    if (path.IsEmpty())
        return;
    float left = path.points()[0].x, right = left, bottom = path.points()[0].y, top = bottom;
    for (const Path::Point &p : path.points()) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
    const float half = GetBorderWidth() / 2;
    left -= half;
    right += half;
    bottom -= half;
    top += half;
    a->setBoundary(QRectF(double(left) / m_pageWidth, 1.0 - double(top) / m_pageHeight,
                          double(right - left) / m_pageWidth, double(top - bottom) / m_pageHeight));
}
#pragma GCC diagnostic pop

namespace {
QByteArray subtypeName(const Annot &annot)
{
    switch (annot.GetType()) {
    case Annot::kNote: return "Text";
    case Annot::kLink: return "Link";
    case Annot::kFreeText: return "FreeText";
    case Annot::kLine: return "Line";
    case Annot::kSquare: return "Square";
    case Annot::kCircle: return "Circle";
    case Annot::kHighlight: return "Highlight";
    case Annot::kUnderline: return "Underline";
    case Annot::kSquiggly: return "Squiggly";
    case Annot::kStrikeOut: return "StrikeOut";
    case Annot::kStamp: return "Stamp";
    case Annot::kCaret: return "Caret";
    case Annot::kInk: return "Ink";
    case Annot::kFileAttachment: return "FileAttachment";
    case Annot::kSound: return "Sound";
    case Annot::kMovie: return "Movie";
    case Annot::kWidget: return "Widget";
    case Annot::kScreen: return "Screen";
    default: return QByteArray();
    }
}

QString pdfDate(const QDateTime &time)
{
    return time.isValid() ? QStringLiteral("D:") + time.toString(QStringLiteral("yyyyMMddHHmmss")) : QString();
}
} // namespace

std::vector<AnnotRecord> PDFDoc::ListAnnotations() const
{
    std::vector<AnnotRecord> records;
    const int pages = GetPageCount();
    for (int i = 0; i < pages; ++i) {
        PDFPage page = GetPage(i);
        const int count = page.GetAnnotCount();
        for (int a = 0; a < count; ++a) {
            const Annot annot = page.GetAnnot(a);
            AnnotRecord record;
            record.subtype = subtypeName(annot);
            record.name = annot.GetUniqueID();
            record.rect = annot.GetRect();
            record.page = i;
            record.creationDate = pdfDate(annot.poppler()->creationDate());
            record.modificationDate = pdfDate(annot.poppler()->modificationDate());
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
            if (annot.GetType() == Annot::kInk)
                record.inkListSize = int(static_cast<const Poppler::InkAnnotation *>(annot.poppler())->inkPaths().size());
#pragma GCC diagnostic pop
            records.push_back(record);
        }
    }
    return records;
}

// ---------------------------------------------------------------- paths

void Path::GetPoint(int index, float &x, float &y) const
{
    if (index < 0 || size_t(index) >= m_points.size())
        throw Exception("path point index out of range");
    x = m_points[size_t(index)].x;
    y = m_points[size_t(index)].y;
}

int Path::GetPointType(int index) const
{
    if (index < 0 || size_t(index) >= m_points.size())
        throw Exception("path point index out of range");
    return m_points[size_t(index)].type;
}

void Path::MoveTo(float x, float y)
{
    m_points.push_back({x, y, kTypeMoveTo});
}

void Path::LineTo(float x, float y)
{
    m_points.push_back({x, y, kTypeLineTo});
}

void Path::CubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y)
{
    m_points.push_back({c1x, c1y, kTypeBezierTo});
    m_points.push_back({c2x, c2y, kTypeBezierTo});
    m_points.push_back({x, y, kTypeBezierTo});
}

void Path::CloseFigure()
{
    if (m_points.empty())
        return;
    Point &last = m_points.back();
    if (last.type == kTypeLineTo)
        last.type = kTypeLineToCloseFigure;
    else if (last.type == kTypeBezierTo)
        last.type = kTypeBezierToCloseFigure;
}

void Path::AppendRect(const FloatRect &rect)
{
    MoveTo(rect.left, rect.bottom);
    LineTo(rect.right, rect.bottom);
    LineTo(rect.right, rect.top);
    LineTo(rect.left, rect.top);
    LineTo(rect.left, rect.bottom);
    CloseFigure();
}

void Path::AppendEllipse(const FloatRect &rect)
{
    // Four quarter arcs with the usual control distance 0.5523 of the radius.
    const float k = 0.5522847f;
    const float cx = (rect.left + rect.right) / 2, cy = (rect.bottom + rect.top) / 2;
    const float rx = (rect.right - rect.left) / 2, ry = (rect.top - rect.bottom) / 2;
    MoveTo(cx + rx, cy);
    CubicBezierTo(cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
    CubicBezierTo(cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
    CubicBezierTo(cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
    CubicBezierTo(cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
    CloseFigure();
}

void Path::Transform(const Matrix &matrix)
{
    for (Point &p : m_points)
        matrix.TransformPoint(p.x, p.y);
}

// ---------------------------------------------------------------- outline and metadata

int Destination::GetPageIndex(const PDFDoc &) const
{
    return m_pageIndex;
}

const Poppler::OutlineItem *Bookmark::item() const
{
    if (!m_siblings || m_index >= m_siblings->size())
        return nullptr;
    return &(*m_siblings)[m_index];
}

Destination Bookmark::GetDestination() const
{
    Destination destination;
    if (const Poppler::OutlineItem *it = item()) {
        const QSharedPointer<const Poppler::LinkDestination> target = it->destination();
        if (target && target->pageNumber() > 0)
            destination.m_pageIndex = target->pageNumber() - 1;
    }
    return destination;
}

bool Bookmark::HasChild() const
{
    if (m_isRoot)
        return m_doc && !m_doc->outline().isEmpty();
    const Poppler::OutlineItem *it = item();
    return it && it->hasChildren();
}

Bookmark Bookmark::GetFirstChild() const
{
    Bookmark child;
    QVector<Poppler::OutlineItem> items;
    if (m_isRoot && m_doc)
        items = m_doc->outline();
    else if (const Poppler::OutlineItem *it = item())
        items = it->children();
    if (items.isEmpty())
        return child;
    child.m_doc = m_doc;
    child.m_siblings = std::make_shared<const std::vector<Poppler::OutlineItem>>(items.begin(), items.end());
    child.m_index = 0;
    return child;
}

Bookmark Bookmark::GetNextSibling() const
{
    Bookmark next;
    if (m_siblings && m_index + 1 < m_siblings->size()) {
        next = *this;
        next.m_index = m_index + 1;
    }
    return next;
}

QString Bookmark::GetTitle() const
{
    const Poppler::OutlineItem *it = item();
    return it ? it->name() : QString();
}

QStringList Metadata::GetValues(const QString &key) const
{
    if (!m_doc || !m_doc->infoKeys().contains(key))
        return {};
    return {m_doc->info(key)};
}

// ---------------------------------------------------------------- bitmaps and rendering

Bitmap::Bitmap(int width, int height, int format, unsigned char *buffer, int pitch)
    : m_width(width), m_height(height), m_format(format)
{
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide)
        throw Exception("bitmap size out of range");
    if (format != kDIBRgb32 && format != kDIBArgb)
        throw Exception("bitmap format not offered");
    m_pitch = pitch > 0 ? pitch : width * 4;
    if (m_pitch < width * 4)
        throw Exception("bitmap pitch too small");
    if (buffer) {
        m_buffer = buffer;
    } else {
        m_own.assign(size_t(m_pitch) * size_t(height), 0);
        m_buffer = m_own.data();
    }
}

void Bitmap::FillRect(uint32_t argb, const QRect *rect)
{
    QRect area(0, 0, m_width, m_height);
    if (rect)
        area &= *rect;
    if (m_format == kDIBRgb32)
        argb |= 0xFF000000u;
    const unsigned char bytes[4] = {uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16), uint8_t(argb >> 24)};
    for (int y = area.top(); y <= area.bottom(); ++y) {
        unsigned char *row = m_buffer + size_t(y) * size_t(m_pitch);
        for (int x = area.left(); x <= area.right(); ++x)
            std::memcpy(row + size_t(x) * 4, bytes, 4);
    }
}

void Renderer::SetClipRect(const QRect *rect)
{
    m_clipped = rect != nullptr;
    m_clip = rect ? *rect : QRect();
}

Progressive Renderer::StartRender(const PDFPage &page, const Matrix &matrix, void *)
{
    if (!page.IsParsed())
        throw Exception("page is not parsed");
    if (matrix.b != 0 || matrix.c != 0 || !(matrix.a > 0) || !(matrix.d < 0) || !std::isfinite(matrix.a)
        || !std::isfinite(matrix.d) || !std::isfinite(matrix.e) || !std::isfinite(matrix.f))
        throw Exception("only axis-aligned display matrices render");
    return Progressive([this, page, matrix] { return render(page, matrix); });
}

bool Renderer::render(const PDFPage &page, const Matrix &matrix)
{
    const double pw = page.GetWidth(), ph = page.GetHeight();
    // The page's device rectangle, y down.
    const double x0 = matrix.e, x1 = matrix.e + double(matrix.a) * pw;
    const double y0 = matrix.f + double(matrix.d) * ph, y1 = matrix.f;
    const int left = saturatingInt(std::floor(x0 + 0.5)), top = saturatingInt(std::floor(y0 + 0.5));
    const int right = saturatingInt(std::floor(x1 + 0.5)), bottom = saturatingInt(std::floor(y1 + 0.5));
    if (right <= left || bottom <= top)
        return true;
    QRect visible = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & QRect(0, 0, m_bitmap.GetWidth(), m_bitmap.GetHeight());
    if (m_clipped)
        visible &= m_clip;
    if (visible.isEmpty())
        return true;

    std::shared_ptr<Poppler::Document> doc = page.popplerDocument();
    const bool hideAnnotations = (m_flags & kRenderAnnot) == 0;
    doc->setRenderHint(Poppler::Document::HideAnnotations, hideAnnotations);
    QImage image = page.poppler()->renderToImage(72.0 * matrix.a, 72.0 * -double(matrix.d), visible.left() - left,
                                                 visible.top() - top, visible.width(), visible.height());
    doc->setRenderHint(Poppler::Document::HideAnnotations, false);
    if (image.isNull())
        return false;
    image = image.convertToFormat(m_bitmap.GetFormat() == Bitmap::kDIBRgb32 ? QImage::Format_RGB32
                                                                            : QImage::Format_ARGB32);
    // poppler's image is copied once into the caller's bitmap.
    const int rows = std::min(image.height(), visible.height());
    const int columns = std::min(image.width(), visible.width());
    for (int y = 0; y < rows; ++y) {
        const unsigned char *from = image.constScanLine(y);
        unsigned char *to = m_bitmap.GetBuffer() + size_t(visible.top() + y) * size_t(m_bitmap.GetPitch())
                            + size_t(visible.left()) * 4;
        std::memcpy(to, from, size_t(columns) * 4);
        if (m_rgbOrder) {
            for (int x = 0; x < columns; ++x)
                std::swap(to[x * 4], to[x * 4 + 2]);
        }
    }
    return true;
}

// ---------------------------------------------------------------- text

TextPage::TextPage(const PDFPage &page, int)
{
    if (!page.IsParsed() || !page.poppler())
        throw Exception("page is not parsed");
    const float height = page.GetHeight();
    const QList<Poppler::TextBox *> boxes = page.poppler()->textList();
    int line = 0;
    for (Poppler::TextBox *box : boxes) {
        const QString word = box->text();
        if (word.isEmpty())
            continue;
        Word w;
        w.start = int(m_text.size());
        // poppler gives one box per code point; both halves of a surrogate pair share it.
        int codePoint = 0;
        for (int i = 0; i < word.size(); ++i) {
            const QRectF r = box->charBoundingBox(codePoint);
            m_boxes.emplace_back(float(r.left()), height - float(r.bottom()), float(r.right()), height - float(r.top()));
            m_text += word[i];
            if (!(word[i].isHighSurrogate() && i + 1 < word.size()))
                ++codePoint;
        }
        w.end = int(m_text.size()) - 1;
        w.line = line;
        if (!box->nextWord())
            ++line;
        const QRectF r = box->boundingBox();
        w.box = FloatRect(float(r.left()), height - float(r.bottom()), float(r.right()), height - float(r.top()));
        m_words.push_back(w);
        // One separator after each word: a blank within a line, a line end after its last word.
        if (box->hasSpaceAfter())
            m_text += QLatin1Char(' ');
        else if (!box->nextWord())
            m_text += QLatin1Char('\n');
        else
            continue;
        m_boxes.emplace_back();
    }
    qDeleteAll(boxes);
}

QString TextPage::GetChars(int start, int count) const
{
    const int size = int(m_text.size());
    if (start < 0 || start >= size)
        return QString();
    if (count < 0 || count > size - start)
        count = size - start;
    return m_text.mid(start, count);
}

CharInfo TextPage::GetCharInfo(int index) const
{
    if (index < 0 || size_t(index) >= m_boxes.size())
        throw Exception("character index out of range");
    return CharInfo{m_boxes[size_t(index)]};
}

Range TextPage::GetWordAtPos(float x, float y, float tolerance) const
{
    Range range;
    if (!std::isfinite(x) || !std::isfinite(y))
        return range;
    double best = std::numeric_limits<double>::infinity();
    const Word *found = nullptr;
    for (const Word &w : m_words) {
        const double dx = x < w.box.left ? w.box.left - x : (x > w.box.right ? x - w.box.right : 0);
        const double dy = y < w.box.bottom ? w.box.bottom - y : (y > w.box.top ? y - w.box.top : 0);
        const double distance = std::hypot(dx, dy);
        if (distance <= tolerance && distance < best) {
            best = distance;
            found = &w;
        }
    }
    if (found)
        range.AddSegment(found->start, found->end);
    return range;
}

std::vector<FloatRect> TextPage::GetTextRectArrayByRect(const FloatRect &band) const
{
    std::vector<FloatRect> rects;
    int currentLine = -1;
    for (const Word &w : m_words) {
        if (w.box.top < band.bottom || w.box.bottom > band.top || w.box.right < band.left || w.box.left > band.right)
            continue;
        if (w.line != currentLine) {
            rects.push_back(w.box);
            currentLine = w.line;
            continue;
        }
        FloatRect &r = rects.back();
        r.left = std::min(r.left, w.box.left);
        r.right = std::max(r.right, w.box.right);
        r.bottom = std::min(r.bottom, w.box.bottom);
        r.top = std::max(r.top, w.box.top);
    }
    return rects;
}

QString TextPage::GetSentence(int start, int end) const
{
    const int size = int(m_text.size());
    if (size == 0)
        return QString();
    start = std::clamp(start, 0, size - 1);
    end = std::clamp(end, start, size - 1);
    auto isStop = [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('?'); };
    int from = start;
    while (from > 0 && !isStop(m_text[from - 1]))
        --from;
    int to = end;
    while (to < size - 1 && !isStop(m_text[to]))
        ++to;
    QString sentence = m_text.mid(from, to - from + 1);
    sentence.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return sentence.trimmed();
}

TextSearch::TextSearch(const PDFDoc &doc, void *)
    : m_doc(doc)
{
}

TextSearch::~TextSearch() = default;

bool TextSearch::FindNext()
{
    if (m_pattern.isEmpty() || !m_doc.IsLoaded())
        return false;
    const int last = std::min(m_end, m_doc.GetPageCount() - 1);
    if (m_page < 0) {
        m_page = std::max(0, m_start);
        m_from = 0;
        m_text.reset();
    }
    while (m_page <= last) {
        if (!m_text) {
            try {
                PDFPage page = m_doc.GetPage(m_page);
                Progressive parse = page.StartParse();
                if (parse.Continue() == Progressive::kFinished)
                    m_text = std::make_unique<TextPage>(page);
            } catch (const Exception &) {
                m_text.reset();
            }
            m_from = 0;
        }
        if (m_text) {
            const int at = int(m_text->text().indexOf(m_pattern, m_from, Qt::CaseInsensitive));
            if (at >= 0) {
                m_matchStart = at;
                m_matchEnd = at + int(m_pattern.size()) - 1;
                m_from = m_matchEnd + 1; // matches do not overlap
                return true;
            }
        }
        m_text.reset();
        ++m_page;
    }
    return false;
}

QString TextSearch::GetMatchSentence() const
{
    return m_text ? m_text->GetSentence(m_matchStart, m_matchEnd) : QString();
}

} // namespace pdfsdk

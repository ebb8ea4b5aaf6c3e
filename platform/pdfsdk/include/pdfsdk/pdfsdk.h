#pragma once
// Our PDF SDK layer: the document, page, rendering, text, outline and metadata calls the
// PDF services use, over poppler-qt5. Page space is in PDF points with y growing upward;
// poppler's y-down coordinates are converted once, inside this layer. See README.md.
#include <QByteArray>
#include <QDateTime>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Poppler {
class Annotation;
class Document;
class Page;
class OutlineItem;
} // namespace Poppler

namespace pdfsdk {

// Every failure of the layer that is not an answer value.
class Exception : public std::runtime_error
{
public:
    explicit Exception(const std::string &message) : std::runtime_error(message) {}
    QByteArray GetMessage() const { return QByteArray(what()); }
};

struct FloatRect {
    float left = 0, bottom = 0, right = 0, top = 0;
    FloatRect() = default;
    FloatRect(float l, float b, float r, float t) : left(l), bottom(b), right(r), top(t) {}
    void Normalize();
    bool IsEmpty() const { return !(left < right) || !(bottom < top); }
};

// x' = a*x + c*y + e, y' = b*x + d*y + f.
struct Matrix {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    Matrix() = default;
    Matrix(float a_, float b_, float c_, float d_, float e_, float f_) : a(a_), b(b_), c(c_), d(d_), e(e_), f(f_) {}
    // prepended: m acts first, then this; otherwise this first, then m.
    void Concat(const Matrix &m, bool prepended = false);
    void ConcatInverse(const Matrix &m, bool prepended = false);
    // Throws Exception for a singular matrix.
    Matrix GetInverse() const;
    void TransformPoint(float &x, float &y) const;
    // The bounding rectangle of the four transformed corners.
    FloatRect TransformRect(const FloatRect &rect) const;
    float GetUnitArea() const;
};

struct PageBasicInfo {
    float width = 0;
    float height = 0;
    int rotation = 0;
};

// Work that ends in one step: the first Continue does it all.
class Progressive
{
public:
    enum State { kError = 0, kToBeContinued = 1, kFinished = 2 };
    explicit Progressive(std::function<bool()> work) : m_work(std::move(work)) {}
    int Continue();
    int GetRateOfProgress() const { return m_rate; }

private:
    std::function<bool()> m_work;
    int m_rate = 0;
    int m_state = kToBeContinued;
};

class PDFDoc;
class TextPage;

// A link's action. Type numbers (README): 0 none, 1 go-to, 2 remote go-to, 4 launch, 6 URI,
// 7 sound, 8 movie, 9 hide, 10 named, 14 JavaScript, 15 optional-content state, 16 rendition.
struct Action {
    enum Type {
        kActionTypeUnknown = 0, kActionTypeGoto = 1, kActionTypeGoToR = 2, kActionTypeLaunch = 4,
        kActionTypeURI = 6, kActionTypeSound = 7, kActionTypeMovie = 8, kActionTypeHide = 9,
        kActionTypeNamed = 10, kActionTypeJavaScript = 14, kActionTypeSetOCGState = 15, kActionTypeRendition = 16
    };
    int type = kActionTypeUnknown;
    int pageIndex = -1; // go-to: 0-based page in the same document; -1 when there is none
    QByteArray uri;     // URI: the address as stored
    bool IsEmpty() const { return type == kActionTypeUnknown; }
};

// A drawing of figures: move, line and Bezier points in single precision.
class Path
{
public:
    enum PointType {
        kTypeLineTo = 2, kTypeLineToCloseFigure = 3, kTypeBezierTo = 4, kTypeBezierToCloseFigure = 5, kTypeMoveTo = 6
    };
    struct Point {
        float x = 0;
        float y = 0;
        int type = kTypeMoveTo;
    };
    bool IsEmpty() const { return m_points.empty(); }
    int GetPointCount() const { return int(m_points.size()); }
    void GetPoint(int index, float &x, float &y) const;
    int GetPointType(int index) const;
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void CubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    // Marks the last point as closing its figure.
    void CloseFigure();
    // A closed figure from (left, bottom) around the rectangle back to its start.
    void AppendRect(const FloatRect &rect);
    // The inscribed ellipse as four Bezier segments, ending on its start point.
    void AppendEllipse(const FloatRect &rect);
    void Transform(const Matrix &matrix);
    const std::vector<Point> &points() const { return m_points; }

private:
    std::vector<Point> m_points;
};

struct PointF {
    float x = 0;
    float y = 0;
};

// One quadrilateral of a text markup, page space: upper-left, upper-right, lower-left, lower-right.
struct QuadPoints {
    PointF first, second, third, fourth;
};

// Owns one poppler annotation until poppler removes (and deletes) it.
struct AnnotHandle;

// One annotation of a page.
class Annot
{
public:
    enum Type {
        kUnknownType = 0, kNote = 1, kLink = 2, kFreeText = 3, kLine = 4, kSquare = 5, kCircle = 6,
        kHighlight = 9, kUnderline = 10, kSquiggly = 11, kStrikeOut = 12, kStamp = 13, kCaret = 14, kInk = 15,
        kFileAttachment = 17, kSound = 18, kMovie = 19, kWidget = 20, kScreen = 21
    };
    bool IsEmpty() const { return poppler() == nullptr; }
    int GetType() const;
    QString GetUniqueID() const;
    // Page space.
    FloatRect GetRect() const;
    // Links only; an empty action otherwise.
    Action GetAction() const;

    void SetUniqueID(const QString &id);
    // 0xAARRGGBB; the alpha byte is not stored.
    uint32_t GetBorderColor() const;
    void SetBorderColor(uint32_t argb);
    float GetBorderWidth() const;
    void SetBorderWidth(float width);
    // Markup annotations: 0 to 1.
    float GetOpacity() const;
    void SetOpacity(float opacity);
    void SetCreationDateTime(const QDateTime &time);
    void SetModifiedDateTime(const QDateTime &time);
    // Ink annotations: the ink list in page space. A PDF ink list holds points only:
    // each figure becomes a stroke, Bezier points are stored as line points.
    Path GetInkList() const;
    void SetInkList(const Path &path);
    // Text markup annotations: their quadrilaterals.
    std::vector<QuadPoints> GetQuadPoints() const;
    void SetQuadPoints(const std::vector<QuadPoints> &quads);
    // Sets the rectangle from the geometry (ink points widened by half the border width,
    // or the bounds of the quadrilaterals).
    void ResetAppearanceStream();

    Poppler::Annotation *poppler() const;

private:
    friend class PDFPage;
    std::shared_ptr<AnnotHandle> m_annot;
    float m_pageWidth = 0;
    float m_pageHeight = 0;
};

// A page handle held by value; empty until taken from a document.
class PDFPage
{
public:
    PDFPage() = default;
    bool IsEmpty() const { return !m_page; }
    bool IsParsed() const { return m_parsed; }
    int GetIndex() const { return m_index; }
    // Parses the page; flags and reparse are accepted and have no effect.
    Progressive StartParse(int flags = 0, void *pause = nullptr, bool reparse = false);
    float GetWidth() const;
    float GetHeight() const;
    // Maps page points (y up) onto the device rectangle (y down), stretched. Only
    // rotation 0 is offered; a page without a finite positive size throws.
    Matrix GetDisplayMatrix(int left, int top, int width, int height, int rotate = 0) const;

    // Annotations in the page's order. Indexes hold until an annotation is removed.
    int GetAnnotCount() const;
    Annot GetAnnot(int index) const;
    bool RemoveAnnot(const Annot &annot);
    // A new annotation of the type (ink, highlight, underline, squiggly, strike-out) with the rectangle.
    Annot AddAnnot(int type, const FloatRect &rect);
    // The topmost annotation whose rectangle, mapped through the matrix onto the device and
    // widened by the tolerance, holds the device point; empty when none does.
    Annot GetAnnotAtDevicePoint(float x, float y, float tolerance, const Matrix &matrix) const;

    Poppler::Page *poppler() const { return m_page.get(); }
    std::shared_ptr<Poppler::Document> popplerDocument() const { return m_doc; }

private:
    friend class PDFDoc;
    void loadPage() const;
    const std::vector<std::shared_ptr<AnnotHandle>> &annots() const;
    std::shared_ptr<Poppler::Document> m_doc;
    mutable std::shared_ptr<Poppler::Page> m_page;
    mutable std::shared_ptr<std::vector<std::shared_ptr<AnnotHandle>>> m_annots;
    int m_index = -1;
    float m_width = 0;
    float m_height = 0;
    bool m_parsed = false;
};

class Destination
{
public:
    bool IsEmpty() const { return m_pageIndex < 0; }
    int GetPageIndex(const PDFDoc &doc) const;

private:
    friend class Bookmark;
    int m_pageIndex = -1;
};

// One outline entry. The root bookmark has no title and no destination.
class Bookmark
{
public:
    Bookmark() = default;
    bool IsEmpty() const { return !m_siblings && !m_isRoot; }
    Destination GetDestination() const;
    bool HasChild() const;
    Bookmark GetFirstChild() const;
    Bookmark GetNextSibling() const;
    QString GetTitle() const;

private:
    friend class PDFDoc;
    const Poppler::OutlineItem *item() const;
    std::shared_ptr<Poppler::Document> m_doc;
    std::shared_ptr<const std::vector<Poppler::OutlineItem>> m_siblings;
    size_t m_index = 0;
    bool m_isRoot = false;
};

// One annotation of a document as its entries read (in place of an FDF export).
struct AnnotRecord {
    QByteArray subtype;        // the PDF name: "Ink", "Highlight", "Underline", "Link", "Text", ...
    QString name;              // /NM; empty when absent
    FloatRect rect;            // page space
    int page = 0;              // 0-based
    QString creationDate;      // "D:" and 14 digits as poppler reads it back; empty when absent
    QString modificationDate;  // the same for /M
    int inkListSize = 0;       // strokes of an ink annotation
};

class PDFDoc
{
public:
    enum ErrorCode { kErrSuccess = 0, kErrFile = 1, kErrFormat = 2, kErrPassword = 3 };

    explicit PDFDoc(const char *path);
    ~PDFDoc();
    PDFDoc(const PDFDoc &) = delete;
    PDFDoc &operator=(const PDFDoc &) = delete;

    // Only the empty password opens a document that needs a user password.
    int Load(const QByteArray &password = QByteArray());
    bool IsLoaded() const { return bool(m_doc); }
    // No more pages than the file holds, whatever its page tree claims.
    int GetPageCount() const;
    // Throws for an index outside the document or a page without a usable size.
    PageBasicInfo GetPageBasicInfo(int index) const;
    PDFPage GetPage(int index) const;
    Bookmark GetRootBookmark() const;
    // Every annotation of the document in page order, with its entries.
    std::vector<AnnotRecord> ListAnnotations() const;
    // Writes the document with its changes to path; true when written.
    bool SaveAs(const char *path, int flags = 0) const;

    std::shared_ptr<Poppler::Document> poppler() const { return m_doc; }

private:
    QString m_path;
    std::shared_ptr<Poppler::Document> m_doc;
    mutable int m_pageCount = -1;
};

class Metadata
{
public:
    explicit Metadata(const PDFDoc &doc) : m_doc(doc.poppler()) {}
    // The information dictionary's value for the key: one value, or none when absent.
    QStringList GetValues(const QString &key) const;

private:
    std::shared_ptr<Poppler::Document> m_doc;
};

class Bitmap
{
public:
    enum DIBFormat { kDIBRgb32 = 0x20, kDIBArgb = 0x220 };
    // Over the caller's buffer when it is given (rows of pitch bytes, 4 x width when 0),
    // else over memory of its own. Sides outside 1..16384 throw.
    Bitmap(int width, int height, int format, unsigned char *buffer = nullptr, int pitch = 0);
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetPitch() const { return m_pitch; }
    int GetFormat() const { return m_format; }
    unsigned char *GetBuffer() const { return m_buffer; }
    // Fills the rectangle (the whole bitmap when null) with the colour 0xAARRGGBB.
    void FillRect(uint32_t argb, const QRect *rect = nullptr);

private:
    int m_width = 0;
    int m_height = 0;
    int m_format = kDIBArgb;
    int m_pitch = 0;
    std::vector<unsigned char> m_own;
    unsigned char *m_buffer = nullptr;
};

class Renderer
{
public:
    enum ContentFlag { kRenderPage = 1, kRenderAnnot = 2 };
    Renderer(Bitmap &bitmap, bool isRGBOrder = false) : m_bitmap(bitmap), m_rgbOrder(isRGBOrder) {}
    void SetRenderContentFlags(int flags) { m_flags = flags; }
    void SetClipRect(const QRect *rect);
    // Draws the page through the matrix into the bitmap, inside the clip rectangle.
    // Only GetDisplayMatrix's axis-aligned matrices render; others throw.
    Progressive StartRender(const PDFPage &page, const Matrix &matrix, void *pause = nullptr);

private:
    bool render(const PDFPage &page, const Matrix &matrix);
    Bitmap &m_bitmap;
    bool m_rgbOrder = false;
    int m_flags = kRenderPage | kRenderAnnot;
    bool m_clipped = false;
    QRect m_clip;
};

// A run of character indexes; segments are inclusive [start, end].
class Range
{
public:
    bool IsEmpty() const { return m_segments.empty(); }
    int GetSegmentCount() const { return int(m_segments.size()); }
    int GetSegmentStart(int i) const { return m_segments.at(size_t(i)).first; }
    int GetSegmentEnd(int i) const { return m_segments.at(size_t(i)).second; }
    void AddSegment(int start, int end) { m_segments.emplace_back(start, end); }

private:
    std::vector<std::pair<int, int>> m_segments;
};

struct CharInfo {
    FloatRect char_box; // page space; empty for the separators between words
};

// The page text model shared by every text call (README: "Page text").
class TextPage
{
public:
    TextPage(const PDFPage &page, int flags = 0);
    bool IsEmpty() const { return m_words.empty(); }
    int GetCharCount() const { return int(m_text.size()); }
    QString GetChars(int start = 0, int count = -1) const;
    CharInfo GetCharInfo(int index) const;
    Range GetWordAtPos(float x, float y, float tolerance) const;
    // The sentence around the characters [start, end].
    QString GetSentence(int start, int end) const;
    // One rectangle a line, in reading order: the bounds of the line's words whose boxes
    // meet the band (page space; a band of no height still meets the words it crosses).
    std::vector<FloatRect> GetTextRectArrayByRect(const FloatRect &band) const;
    const QString &text() const { return m_text; }

private:
    struct Word {
        int start = 0;
        int end = 0; // inclusive
        int line = 0;
        FloatRect box;
    };
    QString m_text;
    std::vector<FloatRect> m_boxes;
    std::vector<Word> m_words;
};

class TextSearch
{
public:
    explicit TextSearch(const PDFDoc &doc, void *cancel = nullptr);
    ~TextSearch();
    void SetStartPage(int page) { m_start = page; }
    void SetEndPage(int page) { m_end = page; }
    void SetPattern(const QString &pattern) { m_pattern = pattern; }
    // Only 0 is offered: case-insensitive, not whole word, not overlapping.
    void SetSearchFlags(int flags) { m_flags = flags; }
    bool FindNext();
    int GetMatchPageIndex() const { return m_page; }
    int GetMatchStartCharIndex() const { return m_matchStart; }
    int GetMatchEndCharIndex() const { return m_matchEnd; }
    QString GetMatchSentence() const;

private:
    const PDFDoc &m_doc;
    QString m_pattern;
    int m_flags = 0;
    int m_start = 0;
    int m_end = -1;
    int m_page = -1;
    int m_from = 0;
    int m_matchStart = -1;
    int m_matchEnd = -1;
    std::unique_ptr<TextPage> m_text;
};

} // namespace pdfsdk

#include "FoxitParserService.h"

#include "Forward.h"
#include "Numbers.h"

#include "TezmonDebug/Categories.h"
#include "tezmon/FoxitPixmapSurface.h"

#include <QDebug>

#include <memory>

using namespace pdfsdk;

namespace {

// The signature texts these warnings start with, as the clients' logs know them.
constexpr char kMetadataSignature[] = "QVariantMap FoxitParserService::parseBookMetadata(const QString&)";
constexpr char kTocSignature[] = "QList<QMap<QString, QVariant> > FoxitParserService::parseTableOfContents(const QString&)";
constexpr char kCoverSizeSignature[] = "bool FoxitParserService::parseCoverSize(const QString&, int&, int&)";
constexpr char kCoverSignature[] = "QString FoxitParserService::parseCover(const QString&, int, int)";

// Opens the file named by the caller's path (a "file://" prefix is dropped); null when
// it does not load, after the warning.
std::unique_ptr<PDFDoc> openDocument(const QString &localPath, const char *signature)
{
    QString path = localPath;
    path.remove(QStringLiteral("file://"));
    auto doc = std::make_unique<PDFDoc>(path.toUtf8().constData());
    if (doc->Load(QByteArray()) == PDFDoc::kErrSuccess)
        return doc;
    qCWarning(foxitpdf) << signature << "couldn't load" << localPath;
    return nullptr;
}

void logSdkFailure(const char *signature, const Exception &e)
{
    qCWarning(foxitpdf).noquote() << signature << QStringLiteral("\"%1\"").arg(QString::fromUtf8(e.what()));
}

} // namespace

FoxitParserService::FoxitParserService(QObject *parent, int idleIntervalMs)
    : QObject(parent), m_killer(this, idleIntervalMs)
{
    setObjectName(QStringLiteral("foxitparserservice"));
}

QString FoxitParserService::getId(const QString &path)
{
    return path;
}

QString FoxitParserService::getId(const QString &path, int page, int position)
{
    return QStringLiteral("%1?page=%2&position=%3").arg(path).arg(page).arg(position);
}

namespace {

// Recurses into children only; siblings are walked in a loop, so the stack stays within
// the depth limit. The visit budget bounds outlines whose items are shared or cyclic.
void walkOutline(const FoxitParserService::OutlineCallback &callback, const PDFDoc &doc, Bookmark bookmark, int depth,
                 int &budget)
{
    if (depth > FoxitParserService::kMaxOutlineDepth)
        return;
    while (!bookmark.IsEmpty() && budget > 0) {
        --budget;
        const Destination destination = bookmark.GetDestination();
        if (!destination.IsEmpty())
            callback(destination, bookmark, depth);
        if (bookmark.HasChild())
            walkOutline(callback, doc, bookmark.GetFirstChild(), depth + 1, budget);
        bookmark = bookmark.GetNextSibling();
    }
}

} // namespace

void FoxitParserService::parseTableOfContentsEntry(const OutlineCallback &callback, const PDFDoc &doc,
                                                   Bookmark bookmark, int depth)
{
    int budget = kMaxOutlineVisits;
    walkOutline(callback, doc, std::move(bookmark), depth, budget);
}

QMap<int, QString> FoxitParserService::getChaptersTitleMap(const PDFDoc &doc)
{
    QMap<int, QString> titles;
    parseTableOfContentsEntry(
        [&](const Destination &destination, const Bookmark &bookmark, int) {
            const int page = destination.GetPageIndex(doc);
            if (!titles.contains(page))
                titles.insert(page, bookmark.GetTitle());
        },
        doc, doc.GetRootBookmark(), 0);
    return titles;
}

QVariantMap FoxitParserService::parseBookMetadata(const QString &localPath)
{
    m_killer.restart();
    try {
        std::unique_ptr<PDFDoc> doc = openDocument(localPath, kMetadataSignature);
        if (!doc)
            return {};
        const Metadata metadata(*doc);
        static const char *const keys[][2] = {{"title", "Title"},       {"author", "Author"},
                                              {"subject", "Subject"},   {"keywords", "Keywords"},
                                              {"creator", "Creator"},   {"producer", "Producer"},
                                              {"date", "CreationDate"}};
        QVariantMap map;
        for (const auto &key : keys)
            map.insert(QString::fromLatin1(key[0]), metadata.GetValues(QString::fromLatin1(key[1])));
        map.insert(QStringLiteral("pelu.pageCount"), doc->GetPageCount());
        map.insert(QStringLiteral("pelu.contentID"), localPath);
        map.insert(QStringLiteral("pelu.mimeType"), QByteArrayLiteral("application/pdf"));
        return map;
    } catch (const Exception &e) {
        logSdkFailure(kMetadataSignature, e);
        return {};
    }
}

QList<QVariantMap> FoxitParserService::parseTableOfContents(const QString &localPath)
{
    m_killer.restart();
    try {
        std::unique_ptr<PDFDoc> doc = openDocument(localPath, kTocSignature);
        if (!doc)
            return {};
        QList<QVariantMap> table;
        parseTableOfContentsEntry(
            [&](const Destination &destination, const Bookmark &bookmark, int depth) {
                const int page = destination.GetPageIndex(*doc);
                const int position = int(table.size());
                const QString location = getId(localPath, page, position);
                table.append({{QStringLiteral("id"), location},
                              {QStringLiteral("location"), location},
                              {QStringLiteral("position"), position},
                              {QStringLiteral("title"), bookmark.GetTitle()},
                              {QStringLiteral("depth"), depth}});
            },
            *doc, doc->GetRootBookmark(), 0);
        if (table.isEmpty()) {
            const QString location = getId(localPath, 0, 1);
            table.append({{QStringLiteral("id"), location},
                          {QStringLiteral("location"), location},
                          {QStringLiteral("position"), 0},
                          {QStringLiteral("title"), Metadata(*doc).GetValues(QStringLiteral("Title"))},
                          {QStringLiteral("depth"), 1}});
        }
        return table;
    } catch (const Exception &e) {
        logSdkFailure(kTocSignature, e);
        return {};
    }
}

bool FoxitParserService::parseCoverSize(const QString &localPath, int &width, int &height)
{
    m_killer.restart();
    try {
        std::unique_ptr<PDFDoc> doc = openDocument(localPath, kCoverSizeSignature);
        if (!doc)
            return false;
        const PageBasicInfo info = doc->GetPageBasicInfo(0);
        width = saturatingInt(info.width);
        height = saturatingInt(info.height);
        return true;
    } catch (const Exception &e) {
        logSdkFailure(kCoverSizeSignature, e);
        return false;
    }
}

QString FoxitParserService::parseCover(const QString &localPath, int width, int height)
{
    try {
        std::unique_ptr<PDFDoc> doc = openDocument(localPath, kCoverSignature);
        if (!doc)
            return localPath;
        PDFPage page = doc->GetPage(0);
        Progressive parse = page.StartParse(0, nullptr, false);
        while (parse.GetRateOfProgress() <= 99) {
            if (parse.Continue() == Progressive::kError)
                return localPath;
        }
        // The caller made the surface at this size; nothing is written unless it is there.
        FoxitPixmapSurface surface(QStringLiteral("cover"), QSize(width, height), false);
        if (!surface.isValid() || !surface.lock())
            return localPath;
        surface.clear();
        const Matrix matrix = page.GetDisplayMatrix(0, 0, width, height, 0);
        Bitmap bitmap(width, height, Bitmap::kDIBRgb32, surface.data(), 0);
        Renderer renderer(bitmap, false);
        Progressive render = renderer.StartRender(page, matrix, nullptr);
        while (render.GetRateOfProgress() <= 99) {
            if (render.Continue() == Progressive::kError)
                break;
        }
        surface.unlock();
    } catch (const Exception &e) {
        logSdkFailure(kCoverSignature, e);
    }
    return localPath;
}

FoxitParserAdaptor::FoxitParserAdaptor(QObject *parent)
    : QDBusAbstractAdaptor(parent)
{
    setAutoRelaySignals(true);
}

QVariantMap FoxitParserAdaptor::parseBookMetadata(const QString &localPath)
{
    return forwardCall<QVariantMap>(parent(), "parseBookMetadata", "QVariantMap", Q_ARG(QString, localPath));
}

QList<QVariantMap> FoxitParserAdaptor::parseTableOfContents(const QString &localPath)
{
    return forwardCall<QList<QVariantMap>>(parent(), "parseTableOfContents", "QList<QVariantMap>",
                                           Q_ARG(QString, localPath));
}

bool FoxitParserAdaptor::parseCoverSize(const QString &localPath, int &width, int &height)
{
    return forwardCall<bool>(parent(), "parseCoverSize", "bool", Q_ARG(QString, localPath), Q_ARG(int &, width),
                             Q_ARG(int &, height));
}

QString FoxitParserAdaptor::parseCover(const QString &localPath, int width, int height)
{
    return forwardCall<QString>(parent(), "parseCover", "QString", Q_ARG(QString, localPath), Q_ARG(int, width),
                                Q_ARG(int, height));
}

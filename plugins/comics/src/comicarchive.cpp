#include "comicarchive.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <memory>

#include <zip.h>

#include "comicsreaderparser.h"
#include "tezmon/Log.h"

namespace comics {

Limits &limits()
{
    static Limits values;
    return values;
}

bool isSafePageName(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    const QStringList segments = name.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    return !segments.contains(QStringLiteral(".."));
}

namespace {

constexpr qint64 kMaxPixels = 16777216;

QImage decodeWith(QImageReader &reader)
{
    reader.setBackgroundColor(Qt::white);
    const QSize size = reader.size();
    qint64 width = size.width();
    qint64 height = size.height();
    if (width >= 0 && height >= 0 && width * height > kMaxPixels) {
        while (width * height > kMaxPixels) {
            width = static_cast<qint64>(width * 0.75);
            height = static_cast<qint64>(height * 0.75);
        }
        if (!reader.supportsOption(QImageIOHandler::ScaledSize)) {
            qDebug() << "Image too big and scaling not supported, bailing!";
            return QImage();
        }
        const QSize scaled(static_cast<int>(width), static_cast<int>(height));
        qDebug() << "Image too big, scaling to" << scaled;
        reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull())
        qDebug() << "Image load error:" << reader.errorString();
    return image;
}

// "-" names standard input; anything else is made absolute, so that it is never an option.
QString programPath(const QString &path)
{
    return path == QLatin1String("-") ? path : QFileInfo(path).absoluteFilePath();
}

QString localPath(const QString &path)
{
    QString local = path;
    local.remove(QStringLiteral("file://"));
    return local;
}

QByteArray upToNul(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

} // namespace

QImage decodeBounded(QIODevice *device, const QByteArray &format)
{
    QImageReader reader(device, format);
    return decodeWith(reader);
}

QImage decodeBounded(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeBounded(&buffer);
}

ProgramResult collect(QProcess &process)
{
    ProgramResult result;
    if (!process.waitForStarted(limits().programWaitMs))
        return result;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const bool running = process.state() != QProcess::NotRunning;
        if (running)
            process.waitForReadyRead(50);
        result.output += process.readAllStandardOutput();
        if (result.output.size() > limits().maxProgramOutputBytes) {
            qCWarning(ui) << "outside program wrote more than" << limits().maxProgramOutputBytes << "bytes";
            process.kill();
            process.waitForFinished(5000);
            return ProgramResult();
        }
        if (!running)
            break;
        if (clock.elapsed() > limits().programWaitMs) {
            process.kill();
            process.waitForFinished(5000);
            result.output.clear();
            return result;
        }
    }
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    return result;
}

} // namespace comics

using namespace comics;

ComicArchive::~ComicArchive() = default;

ComicZipArchive::ComicZipArchive(const QString &path)
{
    int error = 0;
    m_zip = zip_open(QFile::encodeName(localPath(path)).constData(), 0, &error);
    if (m_zip == nullptr)
        qCWarning(ui) << "ZIP OPEN ERROR: " << error;
}

ComicZipArchive::~ComicZipArchive()
{
    if (m_zip != nullptr)
        zip_discard(m_zip);  // read only: nothing to write back
}

QStringList ComicZipArchive::files()
{
    QStringList names;
    if (m_zip == nullptr)
        return names;
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || stat.name == nullptr)
            continue;
        const QString name = QString::fromUtf8(stat.name);
        if (isSafePageName(name))
            names.append(name);
    }
    return names;
}

QByteArray ComicZipArchive::raw(const QString &name)
{
    const zip_int64_t index =
        m_zip != nullptr && isSafePageName(name) ? zip_name_locate(m_zip, name.toUtf8().constData(), 0) : -1;
    zip_file_t *file = index >= 0 ? zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0) : nullptr;
    if (file == nullptr) {
        qCWarning(ui) << Q_FUNC_INFO << "file not found";
        return QByteArray();
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    const bool sized = zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &stat) == 0
        && (stat.valid & ZIP_STAT_SIZE);
    // The declared size is the archive's word only: refuse what no page can need.
    if (!sized || stat.size > static_cast<zip_uint64_t>(limits().maxEntryBytes)) {
        qCWarning(ui) << "entry too large:" << name;
        zip_fclose(file);
        return QByteArray();
    }
    QByteArray bytes(static_cast<int>(stat.size), Qt::Uninitialized);
    qint64 got = 0;
    bool failed = false;
    while (got < bytes.size()) {
        const zip_int64_t n = zip_fread(file, bytes.data() + got, static_cast<zip_uint64_t>(bytes.size() - got));
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        got += n;
    }
    if (!failed && got == bytes.size()) {
        // One read past the declared size lets libzip check the entry's CRC; more data than
        // declared, or a wrong CRC, is a damaged entry.
        char probe;
        if (zip_fread(file, &probe, 1) != 0)
            failed = true;
    }
    zip_fclose(file);
    if (got <= 0)
        qCWarning(ui) << "WHAT'S THE DEAL?  I GET LENGTH OF " << got << " for filename " << name;
    if (failed)
        return QByteArray();
    bytes.truncate(static_cast<int>(got));
    return bytes;
}

QImage ComicZipArchive::data(const QString &name)
{
    return decodeBounded(raw(name));
}

RarArchive::RarArchive(const QString &path) : m_path(path) {}

namespace {
QString &programFolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

void RarArchive::setProgramFolderForTesting(const QString &folder)
{
    programFolderOverride() = folder;
}

QString RarArchive::unrarPath()
{
    const QString folder =
        programFolderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : programFolderOverride();
    return folder + QStringLiteral("/unrar");
}

QStringList RarArchive::files()
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(unrarPath(), {QStringLiteral("vb"), programPath(localPath(m_path))});
    const ProgramResult result = collect(process);
    // unrar reports a damaged archive by its exit status: no pages from half a listing.
    if (!result.finished || result.exitCode != 0)
        return QStringList();
    QStringList names;
    for (const QString &name : QString::fromUtf8(upToNul(result.output)).split(QLatin1Char('\n'))) {
        if (name.isEmpty() || isSafePageName(name))
            names.append(name);
    }
    return names;
}

QImage RarArchive::data(const QString &name)
{
    if (!isSafePageName(name))
        return QImage();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(unrarPath(), {QStringLiteral("p"), QStringLiteral("-ierr"), QStringLiteral("--"),
                                programPath(localPath(m_path)), name});
    const ProgramResult result = collect(process);
    return result.finished && result.exitCode == 0 ? decodeBounded(result.output) : QImage();
}

XpsArchive::XpsArchive(const QString &path) : m_path(path) {}

QProcess *XpsArchive::mupdf(const QString &input, EXEC_STATE state, const QString &name)
{
    auto *process = new QProcess;
    process->setProgram(QStringLiteral("mudraw"));
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString in = programPath(input);
    if (state == Count) {
        process->setArguments({QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("-F"), QStringLiteral("png"),
                               QStringLiteral("-C"), in});
    } else {
        process->setArguments({QStringLiteral("-w"), QStringLiteral("1080"), QStringLiteral("-h"),
                               QStringLiteral("1440"), QStringLiteral("-o"), QStringLiteral("-"),
                               QStringLiteral("-F"), QStringLiteral("png"), in, name + QLatin1Char('-') + name});
    }
    return process;
}

QStringList XpsArchive::pageNames(const QByteArray &countOutput)
{
    bool ok = false;
    const qint64 count = QString::fromLatin1(upToNul(countOutput)).trimmed().toLongLong(&ok, 10);
    QStringList names;
    if (!ok || count < 0 || count > limits().maxPageCount)
        return names;
    for (qint64 i = 0; i < count; ++i)
        names.append(QString::number(i));
    return names;
}

QStringList XpsArchive::files()
{
    std::unique_ptr<QProcess> process(mupdf(localPath(m_path), Count));
    process->start();
    const ProgramResult result = collect(*process);
    return result.finished ? pageNames(result.output) : QStringList();
}

namespace {
bool isPageNumber(const QString &name)
{
    bool ok = false;
    const int page = name.toInt(&ok, 10);
    return ok && page >= 0 && page < limits().maxPageCount && QString::number(page) == name;
}
} // namespace

QImage XpsArchive::data(const QString &name)
{
    if (!isPageNumber(name))
        return QImage();
    std::unique_ptr<QProcess> process(mupdf(localPath(m_path), Render, name));
    process->start();
    const ProgramResult result = collect(*process);
    return result.finished ? decodeBounded(result.output) : QImage();
}

DocArchive::DocArchive(const QString &path) : XpsArchive(path) {}

QProcess *DocArchive::antiword(const QString &path)
{
    auto *process = new QProcess;
    process->setProgram(QStringLiteral("antiword"));
    process->setArguments({QStringLiteral("-a"), QStringLiteral("a4"), programPath(path)});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_CTYPE"), QStringLiteral("C"));
    env.remove(QStringLiteral("LANG"));
    process->setProcessEnvironment(env);
    process->setReadChannel(QProcess::StandardOutput);
    return process;
}

namespace {

ProgramResult convertAndRender(const QString &path, XpsArchive::EXEC_STATE state, const QString &name)
{
    std::unique_ptr<QProcess> convert(DocArchive::antiword(path));
    std::unique_ptr<QProcess> render(XpsArchive::mupdf(QStringLiteral("-"), state, name));
    convert->setStandardOutputProcess(render.get());
    convert->start();
    render->start();
    if (!convert->waitForFinished(limits().programWaitMs)) {
        convert->kill();
        convert->waitForFinished(5000);
    }
    return collect(*render);
}

} // namespace

QStringList DocArchive::files()
{
    return pageNames(convertAndRender(localPath(m_path), Count, QString()).output);
}

QImage DocArchive::data(const QString &name)
{
    if (!isPageNumber(name))
        return QImage();
    return decodeBounded(convertAndRender(localPath(m_path), Render, name).output);
}

NullArchive::NullArchive(const QString &path) : m_path(path) {}

QStringList NullArchive::files()
{
    return {m_path};
}

QImage NullArchive::data(const QString &name)
{
    // The one page is the file itself; no other name reaches the disk.
    if (name != m_path)
        return QImage();
    QImageReader reader(name);
    return decodeWith(reader);
}

QByteArrayArchive::QByteArrayArchive(const QByteArray &bytes) : m_image(decodeBounded(bytes))
{
    qDebug() << "IMAGE VALID: " << (m_image.isNull() ? "false" : "true");
}

QStringList QByteArrayArchive::files()
{
    return {QString()};
}

QImage QByteArrayArchive::data(const QString &)
{
    return m_image;
}

namespace ComicArchiveFactory {

ComicArchive *instance(const QString &path)
{
    const QString lower = path.toLower();
    const int slash = lower.lastIndexOf(QLatin1Char('/'));
    const int dot = lower.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot > slash ? lower.mid(dot + 1) : QString();
    if (suffix == QLatin1String("cbz") || suffix == QLatin1String("zave"))
        return new ComicZipArchive(path);
    if (suffix == QLatin1String("cbr"))
        return new RarArchive(path);
    if (suffix == QLatin1String("xps") || suffix == QLatin1String("oxps"))
        return new XpsArchive(path);
    if (suffix == QLatin1String("doc"))
        return new DocArchive(path);
    if (ComicsReaderParser::isSupportedImage(path))
        return new NullArchive(path);
    return nullptr;
}

} // namespace ComicArchiveFactory

#include "BuiltinFonts.h"

#include "SessionService/DevicePaths.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <initializer_list>

using WS = QFontDatabase;

const QVector<FontWritingSystem> builtinFontWritingSystems = {
    {"Verolam Serif", {WS::Latin, WS::Cyrillic, WS::Vietnamese}},
    {"Georgia", {WS::Latin, WS::Greek, WS::Cyrillic, WS::Vietnamese}},
    {"Amasis", {WS::Latin, WS::Greek, WS::Cyrillic, WS::Vietnamese}},
    {"Caecilia", {WS::Latin, WS::Greek, WS::Cyrillic, WS::Vietnamese}},
    {"Pelu Tezmon", {WS::Latin, WS::Vietnamese}},
    {"Malabar", {WS::Latin, WS::Greek, WS::Cyrillic, WS::Vietnamese}},
    {"Rockwell", {WS::Latin, WS::Vietnamese}},
    {"Texturina Medium", {WS::Latin, WS::Greek, WS::Vietnamese}},
    {"Noto Serif Armenian", {WS::Latin, WS::Vietnamese, WS::Armenian}},
    {"Noto Serif Devanagari", {WS::Latin, WS::Devanagari, WS::Vietnamese}},
    {"Noto Serif Hebrew", {WS::Latin, WS::Vietnamese, WS::Hebrew}},
    {"Noto Serif Tamil", {WS::Latin, WS::Devanagari, WS::Tamil, WS::Vietnamese}},
    {"Verolam Sans", {WS::Latin, WS::Cyrillic, WS::Vietnamese}},
    {"Noto Sans", {WS::Latin, WS::Greek, WS::Cyrillic, WS::Devanagari, WS::Vietnamese}},
    {"Ubuntu", {WS::Latin, WS::Greek, WS::Cyrillic, WS::Vietnamese}},
    {"Avenir Next", {WS::Latin}},
    {"Gill Sans", {WS::Latin, WS::Vietnamese}},
    {"Noto Sans Arabic", {WS::Latin, WS::Arabic, WS::Vietnamese}},
    {"Noto Sans Bengali", {WS::Latin, WS::Bengali, WS::Vietnamese}},
    {"Noto Sans Canadian Aboriginal", {WS::Latin, WS::Vietnamese}},
    {"Bariol", {WS::Latin, WS::Vietnamese}},
    {"Noto Sans Lao Looped", {WS::Latin, WS::Lao}},
    {"Noto Sans Thai Looped", {WS::Thai}},
    {"NQX-UDKakugo Pr6N M", {WS::Latin, WS::Greek, WS::Cyrillic, WS::Japanese, WS::Vietnamese}},
    {"NQX-TsukuMin Pr6N RB", {WS::Latin, WS::Greek, WS::Cyrillic, WS::Japanese, WS::Vietnamese}},
    {"AR UDJingxihei",
     {WS::Latin, WS::Greek, WS::Cyrillic, WS::SimplifiedChinese, WS::TraditionalChinese, WS::Vietnamese}},
    {"AR Ming", {WS::Latin, WS::Greek, WS::Cyrillic, WS::SimplifiedChinese, WS::TraditionalChinese, WS::Vietnamese}},
    {"AR ShuYuanSongG30 BD", {WS::Latin, WS::Greek, WS::Cyrillic, WS::SimplifiedChinese, WS::Vietnamese}},
    {"Noto Serif KR",
     {WS::Latin, WS::Greek, WS::Cyrillic, WS::SimplifiedChinese, WS::Japanese, WS::Korean, WS::Vietnamese}},
    {"OpenDyslexic", {WS::Latin, WS::Vietnamese}},
    {"STIX Two Math", {WS::Latin, WS::Greek, WS::Cyrillic, WS::Vietnamese}},
    {"STIX Two Text", {WS::Latin, WS::Greek, WS::Cyrillic, WS::Vietnamese}},
    {"Bitter", {WS::Latin, WS::Greek, WS::Cyrillic, WS::Vietnamese}},
    {"Vollkorn", {WS::Latin, WS::Greek, WS::Cyrillic, WS::Armenian, WS::Vietnamese}},
    {"Atkinson Hyperlegible", {WS::Latin, WS::Greek, WS::Vietnamese}},
};

namespace glyphoran {

namespace {

enum class Folder { UserPelu, UserEncrypted, System };
enum class Probe { Exists, NonEmpty, None };

struct FontGroup {
    const char *family;
    Folder folder;
    Probe probe;
    const char *probeFile;
    std::initializer_list<const char *> files;
};

// The four style files of a family named by a common stem: "X-Bold.ttf", ...
#define STYLES(stem, regular) \
    { stem "-Bold.ttf", stem "-BoldItalic.ttf", stem "-Italic.ttf", regular }

const FontGroup kFontGroups[] = {
    {"AR ShuYuanSongG30 BD", Folder::UserEncrypted, Probe::Exists, "arshuyuansongg30_bd.ttf", {"arshuyuansongg30_bd.ttf"}},
    {"AR Ming", Folder::UserEncrypted, Probe::Exists, "ub_arming.ttf", {"ub_arming.ttf"}},
    {"STIX Two Math", Folder::UserPelu, Probe::Exists, "STIXTwoMath-Regular.otf", {"STIXTwoMath-Regular.otf"}},
    {"VelinorInter", Folder::UserPelu, Probe::Exists, "VelinorInter-Regular.otf", {"VelinorInter-Regular.otf"}},
    {"STIX Two Text", Folder::UserPelu, Probe::Exists, "STIXTwoText-Regular.otf",
     {"STIXTwoText-Bold.otf", "STIXTwoText-BoldItalic.otf", "STIXTwoText-Italic.otf", "STIXTwoText-Regular.otf"}},
    {"Noto Sans Arabic", Folder::UserPelu, Probe::Exists, "NotoSansArabic-Regular.ttf",
     {"NotoSansArabic-Regular.ttf", "NotoSansArabic-Bold.ttf"}},
    {"Noto Sans Bengali", Folder::UserPelu, Probe::Exists, "NotoSansBengali-Regular.ttf",
     {"NotoSansBengali-Regular.ttf", "NotoSansBengali-Bold.ttf"}},
    {"Noto Sans Canadian Aboriginal", Folder::UserPelu, Probe::Exists, "NotoSansCanadianAboriginal-Regular.ttf",
     {"NotoSansCanadianAboriginal-Regular.ttf", "NotoSansCanadianAboriginal-Bold.ttf"}},
    {"Noto Serif Armenian", Folder::UserPelu, Probe::Exists, "NotoSerifArmenian-Regular.ttf",
     {"NotoSerifArmenian-Regular.ttf", "NotoSerifArmenian-Bold.ttf"}},
    {"Noto Serif Devanagari", Folder::UserPelu, Probe::Exists, "NotoSerifDevanagari-Regular.ttf",
     {"NotoSerifDevanagari-Regular.ttf", "NotoSerifDevanagari-Bold.ttf"}},
    {"Noto Serif Hebrew", Folder::UserPelu, Probe::Exists, "NotoSerifHebrew-Regular.ttf",
     {"NotoSerifHebrew-Regular.ttf", "NotoSerifHebrew-Bold.ttf"}},
    {"Noto Serif KR", Folder::UserPelu, Probe::Exists, "NotoSerifKR-Regular.otf",
     {"NotoSerifKR-Regular.otf", "NotoSerifKR-Bold.otf"}},
    {"Noto Serif Tamil", Folder::UserPelu, Probe::Exists, "NotoSerifTamil-Regular.ttf",
     {"NotoSerifTamil-Regular.ttf", "NotoSerifTamil-Bold.ttf"}},
    {"Noto Sans Thai Looped", Folder::UserPelu, Probe::Exists, "NotoSansThaiLooped-Regular.ttf",
     {"NotoSansThaiLooped-Regular.ttf", "NotoSansThaiLooped-Bold.ttf"}},
    {"Noto Sans Lao Looped", Folder::UserPelu, Probe::Exists, "NotoSansLaoLooped-Regular.ttf",
     {"NotoSansLaoLooped-Regular.ttf", "NotoSansLaoLooped-Bold.ttf"}},
    {"NQX-TsukuMin Pr6N RB", Folder::System, Probe::None, nullptr, {"NQX-TsukuMinPr6N-RB.ttf"}},
    {"NQX-UDKakugo Pr6N M", Folder::System, Probe::None, nullptr, {"NQX-UDKakugoPr6N-M.ttf"}},
    {"AR UDJingxihei", Folder::System, Probe::None, nullptr, {"ub_arudjingxihei.ttf"}},
    {"Amasis", Folder::System, Probe::Exists, "Amasis.ttf", STYLES("Amasis", "Amasis.ttf")},
    {"Georgia", Folder::System, Probe::Exists, "georgia.ttf", {"georgia.ttf", "georgiab.ttf", "georgiai.ttf", "georgiaz.ttf"}},
    {"Gill Sans", Folder::System, Probe::NonEmpty, "GillSans.ttf", STYLES("GillSans", "GillSans.ttf")},
    {"Avenir Next", Folder::System, Probe::Exists, "Avenir.ttf", STYLES("Avenir", "Avenir.ttf")},
    {"Rockwell", Folder::System, Probe::Exists, "Rockwell.ttf", STYLES("Rockwell", "Rockwell.ttf")},
    {"Caecilia", Folder::System, Probe::NonEmpty, "Caecilia.ttf", STYLES("Caecilia", "Caecilia.ttf")},
    {"Pelu Tezmon", Folder::System, Probe::Exists, "PeluTezmon.ttf", STYLES("PeluTezmon", "PeluTezmon.ttf")},
    {"Malabar", Folder::System, Probe::NonEmpty, "Malabar.ttf", STYLES("Malabar", "Malabar.ttf")},
    {"OpenDyslexic", Folder::System, Probe::Exists, "OpenDyslexic-Regular.otf",
     {"OpenDyslexic-Bold.otf", "OpenDyslexic-BoldItalic.otf", "OpenDyslexic-Italic.otf", "OpenDyslexic-Regular.otf"}},
    {"Bariol", Folder::System, Probe::Exists, "Bariol-Regular.otf", {"Bariol-Italic.otf", "Bariol-Regular.otf"}},
    {"Dyslexie", Folder::System, Probe::Exists, "Dyslexie.ttf", STYLES("Dyslexie", "Dyslexie.ttf")},
    {"Delima", Folder::System, Probe::Exists, "Delima.ttf", STYLES("Delima", "Delima.ttf")},
    {"Felbridge", Folder::System, Probe::Exists, "Felbridge.ttf", STYLES("Felbridge", "Felbridge.ttf")},
    {"Times New Roman", Folder::System, Probe::Exists, "TimesNewRoman.ttf", STYLES("TimesNewRoman", "TimesNewRoman.ttf")},
    {"Verolam Sans", Folder::System, Probe::Exists, "VerolamSansUIApp-Regular.ttf",
     STYLES("VerolamSansUIApp", "VerolamSansUIApp-Regular.ttf")},
    {"Verolam Serif", Folder::System, Probe::Exists, "VerolamSerifApp-Regular.ttf",
     STYLES("VerolamSerifApp", "VerolamSerifApp-Regular.ttf")},
    {"Bitter", Folder::System, Probe::Exists, "Bitter-Regular.ttf",
     {"Bitter-Regular.ttf", "Bitter-Bold.ttf", "Bitter-BoldItalic.ttf", "Bitter-Italic.ttf"}},
    {"Vollkorn", Folder::System, Probe::Exists, "Vollkorn-Regular.ttf",
     {"Vollkorn-Regular.ttf", "Vollkorn-BoldItalic.ttf", "Vollkorn-Bold.ttf", "Vollkorn-Italic.ttf"}},
    {"Atkinson Hyperlegible", Folder::System, Probe::Exists, "AtkinsonHyperlegible-Regular.ttf",
     {"AtkinsonHyperlegible-BoldItalic.ttf", "AtkinsonHyperlegible-Bold.ttf", "AtkinsonHyperlegible-Italic.ttf",
      "AtkinsonHyperlegible-Regular.ttf"}},
    {"Ubuntu", Folder::System, Probe::Exists, "Ubuntu-Regular.ttf",
     {"Ubuntu-Regular.ttf", "Ubuntu-BoldItalic.ttf", "Ubuntu-Bold.ttf", "Ubuntu-Italic.ttf"}},
    {"Texturina Medium", Folder::System, Probe::Exists, "Texturina-Regular.ttf",
     {"Texturina-Regular.ttf", "Texturina-Italic.ttf"}},
    {"Noto Sans", Folder::System, Probe::Exists, "NotoSans-Regular.ttf",
     {"NotoSans-Regular.ttf", "NotoSans-Bold.ttf", "NotoSans-Italic.ttf", "NotoSans-BoldItalic.ttf"}},
};

#undef STYLES

bool probePasses(const FontGroup &group, const QString &folder)
{
    // Device folders are reached under the root; the fonts are answered by their device paths.
    const QString reached = folder.startsWith(QLatin1String("/mnt/")) ? sessionservice::devicePath(folder) : folder;
    const QString probe = reached + QLatin1Char('/') + QLatin1String(group.probeFile ? group.probeFile : "");
    switch (group.probe) {
    case Probe::Exists: return QFile::exists(probe);
    case Probe::NonEmpty: return QFileInfo(probe).size() > 0;
    case Probe::None: break;
    }
    return true;
}

} // namespace

void addBuiltinFontsFrom(QMap<QString, QString> &fonts, const QString &userFontFolder,
                         const QString &systemFontFolder)
{
    const QString encryptedFolder = userFontFolder + QStringLiteral("/encrypted");
    for (const FontGroup &group : kFontGroups) {
        const QString &folder = group.folder == Folder::System      ? systemFontFolder
                                : group.folder == Folder::UserPelu ? userFontFolder
                                                                    : encryptedFolder;
        if (!probePasses(group, folder))
            continue;
        for (const char *file : group.files)
            fonts.insert(folder + QLatin1Char('/') + QLatin1String(file), QString::fromLatin1(group.family));
    }
}

bool listsWritingSystem(const QList<QFontDatabase::WritingSystem> &systems, int writingSystem)
{
    return std::any_of(systems.cbegin(), systems.cend(),
                       [writingSystem](QFontDatabase::WritingSystem system) { return int(system) == writingSystem; });
}

QString firstBuiltinFamilyFor(int writingSystem)
{
    for (const FontWritingSystem &row : builtinFontWritingSystems) {
        if (listsWritingSystem(row.writingSystems, writingSystem))
            return row.family;
    }
    return {};
}

const FontWritingSystem *builtinRowContaining(const QString &name)
{
    for (const FontWritingSystem &row : builtinFontWritingSystems) {
        if (row.family.indexOf(name, 0, Qt::CaseSensitive) >= 0)
            return &row;
    }
    return nullptr;
}

QStringList downloadableFontFamilies()
{
    return {
        QStringLiteral("Noto Sans Lao Looped"),  QStringLiteral("Noto Sans Thai Looped"),
        QStringLiteral("Noto Sans Arabic"),      QStringLiteral("Noto Sans Bengali"),
        QStringLiteral("Noto Sans Canadian Aboriginal"), QStringLiteral("Noto Serif Armenian"),
        QStringLiteral("Noto Serif Devanagari"), QStringLiteral("Noto Serif Hebrew"),
        QStringLiteral("Noto Serif KR"),         QStringLiteral("Noto Serif Tamil"),
    };
}

QFontDatabase::WritingSystem writingSystemForLanguage(const QByteArray &languageCode)
{
    if (languageCode.isEmpty())
        return QFontDatabase::Latin;
    static const struct {
        const char *code;
        QFontDatabase::WritingSystem writingSystem;
    } kLanguages[] = {
        {"nb", WS::Latin}, {"no", WS::Latin}, {"nn", WS::Latin}, {"ca", WS::Latin}, {"da", WS::Latin},
        {"de", WS::Latin}, {"en", WS::Latin}, {"es", WS::Latin}, {"fr", WS::Latin}, {"it", WS::Latin},
        {"nl", WS::Latin}, {"pt", WS::Latin}, {"fi", WS::Latin}, {"sv", WS::Latin}, {"tr", WS::Latin},
        {"zh-Hant", WS::TraditionalChinese}, {"zh", WS::SimplifiedChinese}, {"ja", WS::Japanese},
        {"gr", WS::Greek}, {"ar", WS::Arabic}, {"bn", WS::Bengali}, {"iu", WS::Vietnamese},
        {"hy", WS::Armenian}, {"hi", WS::Devanagari}, {"he", WS::Hebrew}, {"ko", WS::Korean},
        {"ta", WS::Tamil}, {"th", WS::Thai}, {"lo", WS::Lao},
    };
    for (const auto &language : kLanguages) {
        if (languageCode == language.code)
            return language.writingSystem;
    }
    return QFontDatabase::Any;
}

} // namespace glyphoran

void addBuiltinFonts(QMap<QString, QString> &fonts)
{
    glyphoran::addBuiltinFontsFrom(fonts, QStringLiteral("/mnt/onboard/fonts/pelu"),
                                   QString::fromLatin1(glyphoran::kSystemFontFolder));
}

void addBuiltinFonts(QVariantMap &fonts)
{
    QMap<QString, QString> files;
    addBuiltinFonts(files);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        fonts.insert(it.key(), QVariant(it.value()));
}

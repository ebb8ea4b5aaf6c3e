#pragma once
// Fonts that the device knows by name and path, beside those its scan finds.
#include <QFontDatabase>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

struct FontWritingSystem {
    FontWritingSystem(QString family, QList<QFontDatabase::WritingSystem> writingSystems)
        : family(std::move(family)), writingSystems(std::move(writingSystems))
    {
    }
    QString family;
    QList<QFontDatabase::WritingSystem> writingSystems;
};

// Families with the writing systems they cover; the first matching row wins.
extern const QVector<FontWritingSystem> builtinFontWritingSystems;

// The built-in font files whose group probe passes now, as path to family; an entry
// replaces one with the same path.
void addBuiltinFonts(QMap<QString, QString> &fonts);
void addBuiltinFonts(QVariantMap &fonts);

namespace glyphoran {

inline constexpr char kSystemFontFolder[] = "/usr/local/Qt-5.2.1-arm/lib/fonts";

// addBuiltinFonts over given folders: the user partition's "fonts/pelu" folder and
// the system font folder.
void addBuiltinFontsFrom(QMap<QString, QString> &fonts, const QString &userFontFolder,
                         const QString &systemFontFolder);

// Whether systems holds the writing system numbered writingSystem.
bool listsWritingSystem(const QList<QFontDatabase::WritingSystem> &systems, int writingSystem);
// Family of the first built-in row that lists writingSystem; empty when none does.
QString firstBuiltinFamilyFor(int writingSystem);
// First built-in row whose family contains name (case-sensitive); null when none.
const FontWritingSystem *builtinRowContaining(const QString &name);

QStringList downloadableFontFamilies();

// Writing system that a language code needs (exact bytes), Any when unknown.
QFontDatabase::WritingSystem writingSystemForLanguage(const QByteArray &languageCode);

} // namespace glyphoran

#pragma once
// The sketch pad's page: a white canvas under the pen overlay, with its footer. Saves the
// drawing as an SVG file in the sketch folder and reopens saved sketches.
#include <QWidget>

#include "tezmon/Content.h"
#include "tezmon/SketchNote.h"

class PluginState;
class ScribbleFooter;

class Scribble : public QWidget
{
    Q_OBJECT
public:
    Scribble(QWidget *parent, PluginState *state);
    ~Scribble() override;

    void loadFile(const QString &path);
    // The first free name folder + "/sketch<n>" + suffix, n from 1; the file is created
    // empty at once so that nobody else takes the name in between.
    QString makeUniqueFileName(const QString &folder, const QString &suffix) const;

    QString filePath() const { return path; }
    SketchNote *note() const { return sketchNote; }
    ScribbleFooter *footerBar() const { return footer; }

signals:
    void doneLoading();
    void hideFooterMenu();
    void hideFooter();
    void setHeaderText(QString text);

public slots:
    void renderVolume(Volume volume);

private slots:
    void saveImage();
    void saveImageConfirmed();
    void resetImageClicked();
    void resetImage();
    void refresh();
    void undo();
    void redo();
    void quit();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString fileName() const;

    PluginState *pluginState;
    QString path;
    SketchNote *sketchNote;
    ScribbleFooter *footer;
    // The name was reserved by an empty file that no save has filled yet.
    bool reservedEmpty = false;
};

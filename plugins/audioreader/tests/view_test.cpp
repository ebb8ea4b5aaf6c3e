// The audio-book player view with real MP3 tracks in a real .mp3z book.
#include <QBuffer>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <lame/lame.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "TezmonTesting.h"
#include "mp3reader.h"
#include "mp3readerparser.h"
#include "tezmon/ConfirmationDialog.h"
#include "tezmon/ContentStore.h"
#include "tezmon/N3ButtonLabel.h"
#include "tezmon/PluginState.h"
#include "tezmon/RegularLabel.h"

namespace {

// Half a second of a sine tone as MP3.
QByteArray tone(double hz)
{
    lame_t lame = lame_init();
    lame_set_num_channels(lame, 1);
    lame_set_in_samplerate(lame, 44100);
    lame_set_brate(lame, 64);
    lame_set_mode(lame, MONO);
    lame_init_params(lame);
    std::vector<short> pcm(22050);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<short>(8000 * std::sin(2 * M_PI * hz * double(i) / 44100));
    std::vector<unsigned char> out(pcm.size() * 5 / 4 + 7200);
    int n = lame_encode_buffer(lame, pcm.data(), nullptr, static_cast<int>(pcm.size()), out.data(),
                               static_cast<int>(out.size()));
    QByteArray mp3(reinterpret_cast<const char *>(out.data()), n);
    n = lame_encode_flush(lame, out.data(), static_cast<int>(out.size()));
    mp3.append(reinterpret_cast<const char *>(out.data()), n);
    lame_close(lame);
    return mp3;
}

void writeBook(const QString &path, const QList<QPair<QString, QByteArray>> &tracks)
{
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto &track : tracks) {
        zip_source_t *source =
            zip_source_buffer(z, track.second.constData(), static_cast<zip_uint64_t>(track.second.size()), 0);
        zip_file_add(z, track.first.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    }
    ASSERT_EQ(zip_close(z), 0);
}

QStringList g_warnings;
void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && QByteArray(context.category) == "ui")
        g_warnings.append(message);
}

class AudioViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tezmon::clearContentStore();
        path = dir.path() + "/Tales.mp3z";
        tracks = {{"01.mp3", tone(440)}, {"02.mp3", tone(660)}, {"03.mp3", tone(880)}};
        writeBook(path, tracks);
        MP3ReaderParser parser;
        tezmon::storeWhatIsParsed(&parser);
        parser.parse(path);
        book = VolumeManager::getById(path, QString());
        view = std::make_unique<MP3Reader>(nullptr, &state);
    }
    void TearDown() override
    {
        qInstallMessageHandler(nullptr);
        view.reset();
        tezmon::testing::closeAllDialogs();
    }
    bool waitForState(QMediaPlayer::State wanted)
    {
        return tezmon::testing::waitFor([&] { return view->audioPlayer()->state() == wanted; }, 10000);
    }
    void tap(N3ButtonLabel *button) { emit button->tapped(true); }
    QString volumeText() const { return view->widgets().volume->text(); }

    QTemporaryDir dir;
    QString path;
    QList<QPair<QString, QByteArray>> tracks;
    Volume book;
    PluginState state;
    std::unique_ptr<MP3Reader> view;
};

TEST_F(AudioViewTest, TheStoredTrackPlaysAndThePlayButtonFollows)
{
    const QList<Shortcover> stored = ShortcoverManager::retrieveByBookId(path, QString());
    ASSERT_EQ(stored.size(), 3);
    VolumeManager::updateBookmark(book, stored.at(1).getId(), 33, QDateTime::currentDateTimeUtc(), QString());
    book = VolumeManager::getById(path, QString());
    QSignalSpy header(view.get(), &MP3Reader::setHeaderText);
    view->renderVolume(book);
    EXPECT_EQ(header.value(0).value(0).toString(), "Tales");
    EXPECT_EQ(view->trackIndex(), 1);
    EXPECT_EQ(view->widgets().title->text(), "File Name: 02.mp3");
    EXPECT_EQ(state.viewFlag(), 1);
    EXPECT_EQ(state.readingProgress(), 66);
    ASSERT_TRUE(waitForState(QMediaPlayer::PlayingState)) << view->audioPlayer()->errorString().toStdString();
    EXPECT_EQ(view->widgets().playPause->text(), "Pause");
    // Really decoded: the position moves (a stream from memory reports no length).
    ASSERT_TRUE(tezmon::testing::waitFor([&] { return view->audioPlayer()->position() > 0; }, 10000))
        << view->audioPlayer()->errorString().toStdString();
    EXPECT_EQ(view->audioPlayer()->error(), QMediaPlayer::NoError);
    tap(view->widgets().playPause);
    ASSERT_TRUE(waitForState(QMediaPlayer::PausedState));
    EXPECT_EQ(view->widgets().playPause->text(), "Play");
}

// An ID3v2.3 tag with a front cover (APIC) in front of the track.
QByteArray withCover(const QByteArray &mp3, const QImage &cover)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    cover.save(&buffer, "PNG");
    QByteArray frame;
    frame.append('\0');                       // text encoding: Latin-1
    frame.append("image/png");
    frame.append('\0');
    frame.append('\x03');                     // picture type: front cover
    frame.append('\0');                       // empty description
    frame.append(png);
    QByteArray apic("APIC");
    for (int shift : {24, 16, 8, 0})
        apic.append(char((frame.size() >> shift) & 0xff));
    apic.append(2, '\0');
    apic.append(frame);
    QByteArray tag("ID3\x03\x00\x00", 6);
    for (int shift : {21, 14, 7, 0})          // sync-safe size
        tag.append(char((apic.size() >> shift) & 0x7f));
    return tag + apic + mp3;
}

TEST_F(AudioViewTest, TheTracksCoverArtIsShown)
{
    QImage cover(24, 16, QImage::Format_RGB32);
    cover.fill(Qt::green);
    writeBook(path, {{"01.mp3", withCover(tone(440), cover)}});
    tezmon::clearContentStore();
    MP3ReaderParser parser;
    tezmon::storeWhatIsParsed(&parser);
    parser.parse(path);
    view->renderVolume(VolumeManager::getById(path, QString()));
    ASSERT_TRUE(tezmon::testing::waitFor([&] { return !view->audioPlayer()->trackImage().isNull(); }, 10000));
    EXPECT_EQ(view->audioPlayer()->trackImage().size(), QSize(24, 16));
    EXPECT_EQ(view->widgets().coverImage->pixmap(Qt::ReturnByValue).size(), QSize(24, 16));
    EXPECT_EQ(view->widgets().coverImage->geometry(), QRect(0, 0, 24, 16));
}

TEST_F(AudioViewTest, VolumeButtons)
{
    const Ui_MP3Reader &w = view->widgets();
    tap(w.volumeUp);
    tap(w.volumeUp);
    EXPECT_EQ(volumeText(), "Volume: 20");
    EXPECT_EQ(view->audioPlayer()->volume(), 20);
    for (int i = 0; i < 3; ++i)
        tap(w.volumeDown);  // 5
    tap(w.volumeDown);
    EXPECT_EQ(volumeText(), "Volume: 0");
    tap(w.volumeDown);
    EXPECT_EQ(volumeText(), "Volume: 0");
    for (int i = 0; i < 19; ++i)
        tap(w.volumeUp);  // 95
    tap(w.logVolumeUp);
    tap(w.logVolumeUp);
    EXPECT_EQ(volumeText(), "Volume: 100 : 100");
}

TEST_F(AudioViewTest, LogarithmicVolumeUntilTheNextTrack)
{
    view->renderVolume(book);
    tap(view->widgets().logVolumeUp);
    EXPECT_EQ(volumeText(), "Volume: 15 : 4");
    EXPECT_EQ(view->audioPlayer()->volume(), 4);
    view->goToNextPage();
    EXPECT_EQ(volumeText(), "Volume: 15");
    EXPECT_EQ(view->audioPlayer()->volume(), 15);
}

TEST_F(AudioViewTest, PlaybackRates)
{
    const Ui_MP3Reader &w = view->widgets();
    tap(w.faster);
    tap(w.faster);
    EXPECT_DOUBLE_EQ(view->audioPlayer()->playbackRate(), 1.2);
    tap(w.slower);
    tap(w.normal);
    EXPECT_DOUBLE_EQ(view->audioPlayer()->playbackRate(), 1.0);
}

TEST_F(AudioViewTest, MediaKeysMoveTracksOtherKeysNothing)
{
    view->renderVolume(book);
    QTest::keyClick(view.get(), Qt::Key_MediaNext);
    EXPECT_EQ(view->trackIndex(), 1);
    QTest::keyClick(view.get(), Qt::Key_A);
    QTest::keyClick(view.get(), Qt::Key_Right);
    EXPECT_EQ(view->trackIndex(), 1);
    QTest::keyClick(view.get(), Qt::Key_MediaPrevious);
    EXPECT_EQ(view->trackIndex(), 0);
    QTest::keyClick(view.get(), Qt::Key_VolumeUp);
    EXPECT_EQ(volumeText(), "Volume: 15");
}

TEST_F(AudioViewTest, PageGuardsAndTheEndOfTheBook)
{
    view->renderVolume(book);
    QSignalSpy chapters(view.get(), &MP3Reader::setChapterIndex);
    view->goToPage(0);
    view->goToPage(4);
    view->goToPrevPage();
    EXPECT_EQ(chapters.count(), 0);
    view->goToPage(3);
    EXPECT_EQ(view->trackIndex(), 2);
    const int closes = ReadingController::sharedInstance()->closeCount();
    view->goToNextPage();
    EXPECT_EQ(ReadingController::sharedInstance()->closeCount(), closes + 1);
    EXPECT_EQ(view->trackIndex(), 2);
    const Volume stored = VolumeManager::getById(path, QString());
    EXPECT_EQ(stored.getChapterIdBookmarked(), (path + "/01.mp3").toUtf8());
    EXPECT_EQ(stored.getPercentRead(), 0);
    EXPECT_EQ(stored.getReadStatus(), 2);
}

TEST_F(AudioViewTest, ATrackRemovedAfterParsingShowsTheErrorAndStopsThePlayer)
{
    view->renderVolume(book);
    ASSERT_TRUE(waitForState(QMediaPlayer::PlayingState));
    writeBook(path, {tracks.at(0)});
    QSignalSpy failed(view.get(), &MP3Reader::loadFailed);
    qInstallMessageHandler(capture);
    EXPECT_FALSE(view->setPage(1));
    qInstallMessageHandler(nullptr);
    ASSERT_EQ(g_warnings.size(), 1);
    EXPECT_TRUE(g_warnings.first().contains("couldn't figure out this file type!"));
    EXPECT_EQ(view->audioPlayer()->state(), QMediaPlayer::StoppedState);
    ASSERT_TRUE(tezmon::testing::waitFor(
        [] { return tezmon::testing::dialogTitled("Oops! This document couldn't be opened.") != nullptr; }));
    tezmon::testing::dialogTitled("Oops! This document couldn't be opened.")->accept();
    EXPECT_EQ(failed.count(), 1);
}

TEST_F(AudioViewTest, AViewDestroyedWhilePlayingIsClean)
{
    view->renderVolume(book);
    ASSERT_TRUE(waitForState(QMediaPlayer::PlayingState));
    view.reset();
    tezmon::testing::spin(100);
}

} // namespace

/*
 * Plays generated clips and songs through the preview widgets and checks what the player, its
 * buttons and its failure card do. Most tests share a fixture that makes a clip, installs an
 * in-memory settings store and afterwards resets process-wide hooks. Since loading and playback
 * are asynchronous, a test gives a view a URL, waits for a state with a timeout, and then looks at
 * the media player behind the view. The last pair runs a copy of the test program as a child
 * process, where the media module can't be found. Tests that need encoders this machine lacks are
 * skipped, not failed.
 */
#include "PreviewFixtures.h"

#include "inspect/MediaFormats.h"
#include "browser/BrowserState.h"
#include "inspect/widgets/PreviewFallbackCard.h"
#include "inspect/widgets/PreviewPanel.h"
#include "inspect/widgets/QuickLookPreview.h"
#include "inspect/widgets/QuickLookWindow.h"
#include "inspect/widgets/VideoPreview.h"
#include "model/locations/LocationPredicates.h"
#include "platform/DefaultsStore.h"
#include "platform/MediaModule.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "views/widgets/GalleryView.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtMultimedia/QAudioDevice>
#include <QtMultimedia/QAudioOutput>
#include <QtMultimedia/QMediaDevices>
#include <QtMultimedia/QMediaFormat>
#include <QtMultimedia/QMediaPlayer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace wf;

namespace {

// The tests write this key into the fixture's store before a view loads its file. With no value
// stored, playback is expected to start.
const QString kAutoplay = QStringLiteral("Wrenfold.settings.videoAutoplay");

// The settings store, the sound output check and the playable types filter are process-wide, so a
// test that changes one would affect the next. SetUp and TearDown bracket them here. A test that
// doesn't use this fixture has to do the same by hand.
class VideoPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the QMediaFormat query below, because Qt Multimedia loads its backend on
        // first use and keeps it for the life of the process.
        MediaFormats::chooseBackend();
        // A skip or fatal failure in SetUp keeps the test body from running, but TearDown still
        // runs. It therefore has to cope with a store that was never installed.
        if (QMediaFormat().supportedFileFormats(QMediaFormat::Decode).isEmpty())
            GTEST_SKIP() << "no media backend decodes anything here";
        // Fails instead of skipping: the module belongs to the build, whereas codecs and ffmpeg
        // depend on the machine.
        ASSERT_NE(platform::MediaModule::get(), nullptr) << "the media module was not built beside the tests";
        m_clip = test::h264Clip(m_tree);
        if (m_clip.isEmpty())
            GTEST_SKIP() << "ffmpeg could not make the clip";
        // Hands out the address of a member, so TearDown has to take it back before the fixture
        // object goes away.
        platform::DefaultsStore::setShared(&m_defaults);
    }
    void TearDown() override
    {
        // An empty function brings back the session's own device list. Tests install lambdas here
        // that may capture their locals, which are gone by now.
        VideoPreview::setHasAudioOutputsForTesting({});
        setPlayableTypesFilter({});
        platform::DefaultsStore::setShared(nullptr);
    }

    test::TempTree m_tree;
    QString m_clip;
    platform::MemoryDefaultsStore m_defaults;
};

QString remainingText(const VideoPreview &view)
{
    // The label is found by its object name and dereferenced at once, so renaming it in the widget
    // means renaming it here too.
    return view.findChild<QLabel *>(QStringLiteral("videoRemaining"))->text();
}

/// The Qt Multimedia player the view plays with, made in the media module.
QMediaPlayer *mediaPlayer(const VideoPreview &view)
{
    // Null when the view has no player, as in the test without the module. The tests with the
    // module call this right after setUrl, so the player has to exist by the time setUrl returns.
    return qobject_cast<QMediaPlayer *>(view.player());
}

QAbstractButton *muteButton(const VideoPreview &view)
{
    return view.findChild<QAbstractButton *>(QStringLiteral("videoMute"));
}

/// 64 KiB of noise under a movie's name.
QString noiseFile(const test::TempTree &tree, const char *name)
{
    // Left uninitialized because the loop below overwrites each byte. The fixed seed gives the
    // same noise on each run, so a failure can be repeated.
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char &byte : noise)
        byte = char(generator.bounded(256));
    return tree.file(QString::fromLatin1(name), noise);
}

/// A copy of `clip` without its second half: an MP4 keeps its index at the end, so the
/// backend finds no stream in it.
QString withoutItsIndex(test::TempTree &tree, const QString &clip)
{
    QFile file(clip);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Half the size rounds down: a clip of 100001 bytes gives a file of 50000. The start of the
    // file stays genuine, unlike the noise, so this tests a different way of failing to load.
    const QByteArray bytes = file.readAll();
    return tree.file("cut.mp4", bytes.left(bytes.size() / 2));
}

} // namespace

TEST_F(VideoPreviewTest, AutoplayFollowsTheSetting)
{
    // nullopt stands for a key that isn't stored at all, which differs from a stored false.
    struct Case {
        const char *name;
        std::optional<QVariant> value;
        bool plays;
    };
    // The string case pins down how odd values are read: the expected result agrees with
    // QVariant::toBool, which takes a string as true unless it is empty, "0" or "false".
    const Case cases[] = {
        {"absent", std::nullopt, true},
        {"true", QVariant(true), true},
        {"false", QVariant(false), false},
        {"the string no", QVariant(QStringLiteral("no")), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The store lives through the whole loop, so the absent case has to remove the key instead
        // of relying on an empty store.
        if (c.value)
            m_defaults.set(kAutoplay, *c.value);
        else
            m_defaults.remove(kAutoplay);
        VideoPreview view;
        view.resize(320, 240);
        view.setUrl(platform::fileUrl(m_clip));
        // isStarted has to become true for the case that doesn't play as well. It says that the
        // view has got through starting the file, not that the player is running.
        ASSERT_TRUE(test::waitUntil([&] { return view.isStarted(); }, 15000));
        EXPECT_EQ(mediaPlayer(view)->playbackState() == QMediaPlayer::PlayingState, c.plays);
        if (!c.plays) {
            EXPECT_EQ(mediaPlayer(view)->position(), 0);
        }
    }
}

TEST_F(VideoPreviewTest, TheSameUrlKeepsPlaying)
{
    VideoPreview view;
    view.resize(320, 240);
    view.show();
    view.setUrl(platform::fileUrl(m_clip));
    ASSERT_TRUE(test::waitUntil([&] { return mediaPlayer(view)->position() > 0; }, 10000)) << "the clip never played";
    // The condition never holds, so this just lets the clip run on for a second. The position is
    // then far enough from 0 for a restart to show.
    test::waitUntil([] { return false; }, 1000);
    // Paused before the position is read: in a running player it would move between the two
    // readings, and the equality below would fail by chance.
    mediaPlayer(view)->pause();
    const qint64 position = mediaPlayer(view)->position();
    view.setUrl(platform::fileUrl(m_clip));
    EXPECT_EQ(view.loads(), 1);
    EXPECT_EQ(mediaPlayer(view)->position(), position) << "not restarted";
    EXPECT_EQ(mediaPlayer(view)->playbackState(), QMediaPlayer::PausedState) << "nor played or paused anew";
}

TEST_F(VideoPreviewTest, DestroyingTheViewStopsTheSound)
{
    // Starts as false, so the test also fails if the hook is never called.
    bool stopped = false;
    VideoPreview::setDestroyedHookForTesting([&](QObject *object) {
        // The cast works only while the object is still a QMediaPlayer. Once destruction has come
        // down to the QObject base it gives null, so the hook must be called earlier than that.
        const auto *player = qobject_cast<QMediaPlayer *>(object);
        stopped = player && player->playbackState() != QMediaPlayer::PlayingState && player->source().isEmpty();
    });
    {
        VideoPreview view;
        view.setUrl(platform::fileUrl(m_clip));
        ASSERT_TRUE(test::waitUntil([&] { return view.isStarted(); }, 15000));
        // The clip must really be playing when the scope ends, or finding it stopped afterwards
        // would prove nothing.
        ASSERT_EQ(mediaPlayer(view)->playbackState(), QMediaPlayer::PlayingState);
    }
    // The hook refers to a local variable of this test and must not outlive it.
    VideoPreview::setDestroyedHookForTesting({});
    EXPECT_TRUE(stopped);
}

TEST_F(VideoPreviewTest, ABrokenFileShowsTheCard)
{
    const QString broken = noiseFile(m_tree, "broken.mp4");
    VideoPreview view;
    view.resize(320, 240);
    view.show();
    view.setUrl(platform::fileUrl(broken));
    // The failure arrives asynchronously, after the backend has tried the file, so the card's text
    // can't be read straight after setUrl.
    ASSERT_TRUE(test::waitUntil([&] { return view.showsFailure(); }, 15000));
    EXPECT_EQ(view.card()->reasonText(), QStringLiteral("This file can’t be played."));
}

TEST_F(VideoPreviewTest, PlayableTypesAreTheBackendsOwn)
{
    setPlayableTypesFilter({});
    // Taken with the filter removed, this is the app's full list. It is compared below with what
    // is left once the filter is installed.
    const QStringList listed = playableAudiovisualTypes();
    MediaFormats::installPlayableTypesFilter();
    for (const char *name : {"clip.mp4", "song.mp3", "song.ogg", "song.opus", "song.m4a", "song.mka"})
        EXPECT_TRUE(isPlayableMedia(platform::fileUrl(m_tree(QString::fromLatin1(name))))) << name;
    EXPECT_FALSE(isPlayableMedia(platform::fileUrl(m_tree("a.ts"))));
    const QStringList kept = playableAudiovisualTypes();
    // Holds for whichever backend is in use: a type that passes the filter must be one the backend
    // decodes. The stricter comparison, that nothing was dropped, applies only when the
    // environment names the ffmpeg backend.
    for (const QString &type : kept)
        EXPECT_TRUE(MediaFormats::backendDecodes(type)) << type.toStdString();
    // Debian's FFmpeg decodes every type the app lists; one left out here was lost on the way.
    if (qgetenv("QT_MEDIA_BACKEND") == "ffmpeg") {
        EXPECT_EQ(kept, listed);
    }
    // Removed before the preview is made, so the page it picks for the clip is decided with the
    // unfiltered list.
    setPlayableTypesFilter({});

    // The preview plays what the backend opens.
    QuickLookPreview preview;
    preview.resize(320, 240);
    preview.setUrl(platform::fileUrl(m_clip));
    ASSERT_TRUE(test::waitUntil([&] { return preview.isSettled(); }, 10000));
    EXPECT_EQ(preview.currentPage()->objectName(), QStringLiteral("videoPreview"));
}

// The backend's audio renderer takes the process down when it has no sound device to write
// to; CI has no sound server, so the session's own device list is that case there as well.
TEST_F(VideoPreviewTest, WithoutASoundOutputAClipWithSoundPlaysMuted)
{
    const QString sound = test::h264ClipWithSound(m_tree);
    ASSERT_FALSE(sound.isEmpty()) << "ffmpeg could not make the clip with sound";
    const QString broken = noiseFile(m_tree, "noise.mp4");
    const QString cut = withoutItsIndex(m_tree, sound);
    struct Case {
        const char *name;
        bool sessionDevices; ///< the session's real list instead of an empty one
        QString path;
        bool plays;
    };
    // The two broken files show that a missing sound output doesn't hide a real failure: they must
    // still get the card, while the intact clip must not.
    const Case cases[] = {
        {"a clip with sound", false, sound, true},
        {"a clip with sound, the session's own devices", true, sound, true},
        {"noise", false, broken, false},
        {"a clip without its index", false, cut, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sessionDevices)
            VideoPreview::setHasAudioOutputsForTesting({});
        else
            VideoPreview::setHasAudioOutputsForTesting([] { return false; });
        // With the session's own list the result depends on the machine. On a desktop with a sound
        // card this is false and the checks on the mute button are left out; with no devices it is
        // true and they apply as in the first case.
        const bool noOutput = !c.sessionDevices || QMediaDevices::audioOutputs().isEmpty();
        VideoPreview view;
        view.resize(320, 240);
        view.show();
        view.setUrl(platform::fileUrl(c.path));
        if (!c.plays) {
            ASSERT_TRUE(test::waitUntil([&] { return view.showsFailure(); }, 15000));
            EXPECT_EQ(view.card()->reasonText(), QStringLiteral("This file can’t be played."));
            continue;
        }
        // Well into the clip, so that its sound was decoded all along.
        ASSERT_TRUE(test::waitUntil([&] { return mediaPlayer(view)->position() > 500; }, 20000)) << "the clip never played";
        EXPECT_TRUE(mediaPlayer(view)->hasAudio()) << "the clip has no sound track: the case is not tested";
        EXPECT_FALSE(view.showsFailure());
        if (noOutput) {
            // A QMediaPlayer without an audio output still runs its video, just silently. That is
            // why the position can pass 500 above.
            EXPECT_EQ(mediaPlayer(view)->audioOutput(), nullptr);
            EXPECT_FALSE(muteButton(view)->isEnabled());
            EXPECT_EQ(muteButton(view)->toolTip(), QStringLiteral("No sound output"));
        }
    }
}

TEST_F(VideoPreviewTest, SoundFollowsTheDeviceList)
{
    // A device that is listed but never played to: playback stays off while one is attached.
    m_defaults.set(kAutoplay, QVariant(false));
    // A default-constructed QAudioDevice is a null device. It does here because the check below
    // asks only whether the list is empty. The lambda holds the list by reference, so later
    // changes to it reach the view.
    QList<QAudioDevice> devices{QAudioDevice()};
    VideoPreview::setHasAudioOutputsForTesting([&] { return !devices.isEmpty(); });
    const QString sound = test::h264ClipWithSound(m_tree);
    ASSERT_FALSE(sound.isEmpty());
    VideoPreview view;
    view.resize(320, 240);
    view.show();
    view.setUrl(platform::fileUrl(sound));
    ASSERT_TRUE(test::waitUntil([&] { return view.isStarted(); }, 15000));
    EXPECT_NE(mediaPlayer(view)->audioOutput(), nullptr);
    EXPECT_TRUE(muteButton(view)->isEnabled());
    // Muted while an output is attached. The rest of the test follows this choice through the loss
    // and return of the device.
    muteButton(view)->click();
    EXPECT_TRUE(mediaPlayer(view)->audioOutput()->isMuted());
    EXPECT_EQ(muteButton(view)->toolTip(), QStringLiteral("Unmute"));

    // The sound server goes away.
    devices.clear();
    // The signal is emitted by hand on the view's own QMediaDevices child, since the real device
    // list hasn't changed. The checks come without a wait, so the view has to respond within this
    // call.
    Q_EMIT view.findChild<QMediaDevices *>()->audioOutputsChanged();
    EXPECT_EQ(mediaPlayer(view)->audioOutput(), nullptr);
    EXPECT_FALSE(muteButton(view)->isEnabled());
    EXPECT_EQ(muteButton(view)->toolTip(), QStringLiteral("No sound output"));
    mediaPlayer(view)->play();
    ASSERT_TRUE(test::waitUntil([&] { return mediaPlayer(view)->position() > 500; }, 20000)) << "the clip never played";
    // Paused before the device returns, so that nothing is played to the null device once an
    // output is attached again.
    mediaPlayer(view)->pause();

    // And comes back: the person's mute holds.
    devices = {QAudioDevice()};
    // The output was null in between, so its muted state can't have been read from the player. The
    // view has to remember it and apply it to the output it attaches now.
    Q_EMIT view.findChild<QMediaDevices *>()->audioOutputsChanged();
    ASSERT_NE(mediaPlayer(view)->audioOutput(), nullptr);
    EXPECT_TRUE(mediaPlayer(view)->audioOutput()->isMuted());
    EXPECT_TRUE(muteButton(view)->isEnabled());
}

TEST_F(VideoPreviewTest, AudioFilesShowThePlayerWithDurationAndTitle)
{
    VideoPreview::setHasAudioOutputsForTesting([] { return false; });
    MediaFormats::installPlayableTypesFilter();
    const QString title = QStringLiteral("Sine Song");
    struct Case {
        const char *name;
        const char *encoder;
    };
    const Case cases[] = {
        {"song.mp3", "libmp3lame"}, {"vorbis.ogg", "libvorbis"}, {"opus.ogg", "libopus"}, {"song.opus", "libopus"},
        {"song.flac", "flac"},      {"song.wav", "pcm_s16le"},   {"song.m4a", "aac"},
    };
    // Gathers one entry per file, not per encoder: without libopus the name appears twice, for
    // opus.ogg and song.opus.
    QStringList missing;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString encoder = QString::fromLatin1(c.encoder);
        if (!test::ffmpegHasEncoder(encoder)) {
            missing.append(encoder);
            continue;
        }
        const QString path = test::toneFile(m_tree, QString::fromLatin1(c.name), encoder, title);
        ASSERT_FALSE(path.isEmpty()) << "ffmpeg could not make the file";
        const QUrl url = platform::fileUrl(path);
        EXPECT_TRUE(isPlayableMedia(url));
        QuickLookPreview preview;
        preview.resize(320, 240);
        preview.show();
        preview.setUrl(url);
        ASSERT_TRUE(test::waitUntil([&] { return preview.isSettled(); }, 10000));
        auto *view = qobject_cast<VideoPreview *>(preview.currentPage());
        ASSERT_NE(view, nullptr) << "no player but " << preview.currentPage()->objectName().toStdString();
        // Waits for duration and title together, because either may be known before the other. If
        // the time runs out, the message shows which one was missing.
        ASSERT_TRUE(test::waitUntil([&] { return mediaPlayer(*view)->duration() > 0 && view->titleText() == title; }, 15000))
            << "duration " << mediaPlayer(*view)->duration() << ", title " << view->titleText().toStdString();
        // The tone lasts about two seconds. The 100 ms of slack is needed because the lengths that
        // encoders and containers report aren't exact.
        EXPECT_NEAR(double(mediaPlayer(*view)->duration()), 2000.0, 100.0);
        // Nothing has been played yet, so the time left is the whole length: about 2000 ms, shown
        // as two seconds.
        EXPECT_EQ(remainingText(*view), QStringLiteral("-0:02"));
        EXPECT_FALSE(view->showsFailure());
        // Without a sound output its clock would stand still: it waits at its start.
        ASSERT_TRUE(test::waitUntil([&] { return mediaPlayer(*view)->playbackState() != QMediaPlayer::PlayingState; }, 10000));
        const auto *play = view->findChild<QAbstractButton *>(QStringLiteral("videoPlayPause"));
        EXPECT_FALSE(play->isEnabled());
        EXPECT_EQ(play->toolTip(), QStringLiteral("No sound output"));
    }
    // Skipping at the end keeps the results of the files that were tried. GoogleTest still reports
    // the test as failed if an earlier check failed.
    if (!missing.isEmpty())
        GTEST_SKIP() << "ffmpeg here has no encoder " << missing.join(QStringLiteral(", ")).toStdString() << ": those files were not tried";
}

TEST_F(VideoPreviewTest, QuickLookPausesTheSidePreview)
{
    // A folder of its own, apart from the fixture's tree with its clip, so the pane should list
    // exactly the two files made here.
    test::TempTree folder;
    const QString first = test::h264Clip(folder, QStringLiteral("first.mp4"));
    const QString second = test::h264Clip(folder, QStringLiteral("second.mp4"));
    ASSERT_FALSE(first.isEmpty() || second.isEmpty());
    // The folder and the file both go through canonicalPath, so a symbolic link in the temporary
    // path can't make the selected URL differ from the listed one.
    const QUrl url = platform::fileUrl(platform::canonicalPath(first));
    BrowserState pane(platform::fileUrl(platform::canonicalPath(folder.path())));
    pane.load();
    ASSERT_TRUE(test::waitUntil([&] { return pane.items().size() == 2; }));
    pane.setSelection({url});
    PreviewPanel panel(&pane, FileItem::placeholderFor(url));
    panel.resize(300, 600);
    panel.show();
    auto *side = qobject_cast<VideoPreview *>(panel.mediaContent());
    ASSERT_NE(side, nullptr);
    // The side preview has to be playing first, or finding it paused later wouldn't show that
    // Quick Look paused it.
    ASSERT_TRUE(test::waitUntil([&] { return mediaPlayer(*side)->position() > 0; }, 10000)) << "the side preview never played";

    // The window is shared by the whole process, so it has to be closed again before the test
    // ends.
    QuickLookWindow &window = QuickLookWindow::shared();
    window.present({url}, nullptr);
    auto *front = qobject_cast<VideoPreview *>(window.content());
    ASSERT_NE(front, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return front->isStarted(); }, 15000));
    EXPECT_EQ(mediaPlayer(*front)->playbackState(), QMediaPlayer::PlayingState);
    EXPECT_EQ(mediaPlayer(*side)->playbackState(), QMediaPlayer::PausedState);

    // Another player made while Quick Look plays waits for the person.
    {
        VideoPreview other;
        other.setUrl(platform::fileUrl(second));
        ASSERT_TRUE(test::waitUntil([&] { return other.isStarted(); }, 15000));
        // Accepts stopped as well as paused; what matters is that a second sound doesn't start.
        EXPECT_NE(mediaPlayer(other)->playbackState(), QMediaPlayer::PlayingState);
    }
    // The person plays the side preview while Quick Look is paused; Quick Look playing again
    // pauses it.
    ASSERT_TRUE(test::waitUntil([&] { return mediaPlayer(*front)->position() > 0; }, 10000)) << "Quick Look never played";
    // The order matters: the front player must be paused before the side one plays, so that its
    // own later start is a fresh change to playing. The result is checked at once, so the pausing
    // has to happen within play().
    mediaPlayer(*front)->pause();
    mediaPlayer(*side)->play();
    mediaPlayer(*front)->play();
    EXPECT_EQ(mediaPlayer(*side)->playbackState(), QMediaPlayer::PausedState);

    window.close();
    ASSERT_EQ(window.content(), nullptr);
    // Lets work still queued from the closing finish first, so that a late resume of the side
    // preview would be caught.
    test::drainPools();
    EXPECT_EQ(mediaPlayer(*side)->playbackState(), QMediaPlayer::PausedState) << "resumed by itself";
}

namespace {

/// Whether the middle of the view's cover is the red of the fixtures' covers (not the icon).
bool showsRedCover(const VideoPreview &view)
{
    const auto *cover = view.findChild<QLabel *>(QStringLiteral("videoCover"));
    const QImage shown = cover->pixmap().toImage();
    // The null check has to come before the pixel is read, since an empty image has no middle
    // pixel. In a 300 by 300 cover the pixel read is (150, 150).
    if (!view.showsCover() || shown.isNull())
        return false;
    const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    // The limits leave room for JPEG compression and scaling, which can shift pure red a little.
    return middle.red() > 200 && middle.green() < 60 && middle.blue() < 60;
}

} // namespace

// A song's cover is a video stream to the media backend, a still frame with no rate: handed to
// the video output it brought the process down at once. Each file is shown where a person
// meets it: the side preview of a selection, Quick Look and the gallery's stage.
TEST_F(VideoPreviewTest, SongsWithACoverPlayAsSoundWithTheirCover)
{
    VideoPreview::setHasAudioOutputsForTesting([] { return false; });
    MediaFormats::installPlayableTypesFilter();
    test::TempTree folder;
    // The covers go into the fixture's tree and the songs into the separate folder. Otherwise the
    // pane would list the pictures too and its item count would never match the songs.
    const QString small = test::ffmpegFixture(m_tree, QStringLiteral("small.jpg"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=red:s=300x300"), QStringLiteral("-frames:v"), QStringLiteral("1")});
    // At 2200 pixels this cover is larger than any of the places it is shown in, so it has to be
    // scaled down, while the small one may have to grow.
    const QString large = test::ffmpegFixture(m_tree, QStringLiteral("large.jpg"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=red:s=2200x2200"), QStringLiteral("-frames:v"), QStringLiteral("1")});
    ASSERT_FALSE(small.isEmpty() || large.isEmpty()) << "ffmpeg could not make the covers";
    struct Case {
        const char *name;
        const char *encoder;
        QString cover;
    };
    const Case cases[] = {
        {"apic.mp3", "libmp3lame", small}, {"large apic.mp3", "libmp3lame", large}, {"covr.m4a", "aac", small},
        {"picture.flac", "flac", small},   {"comment.ogg", "libvorbis", small},
        {"attachment.mka", "libvorbis", small},
    };
    QStringList missing;
    QList<QUrl> urls;
    for (const Case &c : cases) {
        if (!test::ffmpegHasEncoder(QString::fromLatin1(c.encoder))) {
            missing.append(QString::fromLatin1(c.encoder));
            continue;
        }
        const QString path = test::toneWithCover(folder, QString::fromLatin1(c.name), QString::fromLatin1(c.encoder), c.cover);
        ASSERT_FALSE(path.isEmpty()) << c.name << ": ffmpeg could not make the file";
        urls.append(platform::fileUrl(platform::canonicalPath(path)));
    }
    // Shared by the three places. A failed ASSERT leaves just this lambda, so the loop goes on
    // with the remaining places and songs. The lambda must return nothing for ASSERT to compile.
    const auto expectSoundWithCover = [](VideoPreview *view) {
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return view->isStarted(); }, 15000));
        EXPECT_FALSE(view->showsFailure());
        // The backend knows the file's streams once it has loaded it: the picture among them is
        // what went to the video output before.
        ASSERT_TRUE(test::waitUntil([&] { return mediaPlayer(*view)->duration() > 0 && mediaPlayer(*view)->hasAudio(); }, 15000));
        // The player must have no video output at all, even though the file contains a picture.
        // The cover is drawn by a label instead.
        EXPECT_EQ(mediaPlayer(*view)->videoOutput(), nullptr);
        EXPECT_TRUE(test::waitUntil([&] { return showsRedCover(*view); }, 15000)) << "the cover is not drawn";
        // Scaled to the place it has once laid out, never left at a stamp's size.
        const auto *cover = view->findChild<QLabel *>(QStringLiteral("videoCover"));
        // The longer side of the picture must reach the shorter side of its label. In a label of
        // 280 by 400, a picture of 280 by 280 passes and one of 64 by 64 doesn't. Requiring more
        // than 64 also rules out a label that hasn't been laid out.
        EXPECT_TRUE(test::waitUntil([&] {
            const QSize shown = cover->pixmap().size();
            const int side = std::min(cover->width(), cover->height());
            return side > 64 && std::max(shown.width(), shown.height()) >= side;
        }, 15000)) << "the cover fills its place: " << cover->pixmap().width() << " in " << cover->width() << "×" << cover->height();
        EXPECT_NEAR(double(mediaPlayer(*view)->duration()), 2000.0, 100.0);
    };

    BrowserState pane(platform::fileUrl(platform::canonicalPath(folder.path())));
    pane.load();
    ASSERT_TRUE(test::waitUntil([&] { return pane.items().size() == urls.size(); }));
    for (const QUrl &url : urls) {
        SCOPED_TRACE(url.fileName().toStdString());
        {
            SCOPED_TRACE("the side preview");
            pane.setSelection({url});
            PreviewPanel panel(&pane, FileItem::placeholderFor(url));
            panel.resize(300, 600);
            panel.show();
            expectSoundWithCover(qobject_cast<VideoPreview *>(panel.mediaContent()));
        }
        {
            SCOPED_TRACE("Quick Look");
            QuickLookWindow &window = QuickLookWindow::shared();
            window.present({url}, nullptr);
            expectSoundWithCover(qobject_cast<VideoPreview *>(window.content()));
            // The shared window outlives this block, so closing it is what ends its player.
            window.close();
        }
        {
            SCOPED_TRACE("the gallery");
            pane.setSelection({url});
            QWidget host;
            host.resize(900, 600);
            // Owned by the host widget, which deletes it at the end of the block.
            auto *gallery = new GalleryView(&pane, &host);
            gallery->resize(900, 600);
            host.show();
            ASSERT_TRUE(test::waitUntil([&] { return gallery->stage() == GalleryView::Stage::video; }));
            expectSoundWithCover(qobject_cast<VideoPreview *>(gallery->stageContent()));
        }
    }
    if (!missing.isEmpty())
        GTEST_SKIP() << "ffmpeg here has no encoder " << missing.join(QStringLiteral(", ")).toStdString() << ": those files were not tried";
}

namespace {

/// The clip the test below gives its child.
constexpr char kChildClipVariable[] = "WF_TEST_MEDIA_CLIP";

} // namespace

// Run by the next test, from a copy of this program with no modules beside it.
TEST(VideoPreviewWithoutModuleTest, DISABLED_AMediaFileShowsTheCardWithItsReason)
{
    ASSERT_EQ(platform::MediaModule::get(), nullptr) << "the media module was found: nothing is tested";
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    MediaFormats::installPlayableTypesFilter();
    const QUrl url = platform::fileUrl(qEnvironmentVariable(kChildClipVariable));
    EXPECT_TRUE(isPlayableMedia(url)) << "the playable list was emptied: the file would show a card without a reason";
    QuickLookPreview preview;
    preview.resize(320, 240);
    preview.show();
    preview.setUrl(url);
    // The preview may have no page at first, so the pointer is tested before its name.
    ASSERT_TRUE(test::waitUntil([&] { return preview.currentPage() && preview.currentPage()->objectName() == u"videoPreview"; }, 15000));
    auto *view = qobject_cast<VideoPreview *>(preview.currentPage());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return view->showsFailure(); }, 15000));
    EXPECT_EQ(view->card()->reasonText(), QStringLiteral("This file can’t be played."));
    EXPECT_EQ(preview.card()->reasonText(), QStringLiteral("This file can’t be played."));
    // Without the module no player is made, so the view has to show its card without one.
    EXPECT_EQ(view->player(), nullptr);
    setPlayableTypesFilter({});
    platform::DefaultsStore::setShared(nullptr);
}

TEST(VideoPreviewWithoutModuleTest, AMediaFileShowsTheCardWithItsReason)
{
    test::TempTree tree;
    const QString clip = test::h264Clip(tree);
    if (clip.isEmpty())
        GTEST_SKIP() << "ffmpeg could not make the clip";
    // The programs find the modules from their own folder: a copy elsewhere finds none.
    const QString copy = tree.dir(QStringLiteral("tests")) + u'/' + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    // Encoded as the file system spells names, so a path with non-ASCII characters survives the
    // trip through the environment.
    qputenv(kChildClipVariable, QFile::encodeName(clip));
    const test::ProcessResult result =
        test::run(copy, {QStringLiteral("--gtest_filter=VideoPreviewWithoutModuleTest.DISABLED_AMediaFileShowsTheCardWithItsReason"),
                         QStringLiteral("--gtest_also_run_disabled_tests")},
                  120000);
    qunsetenv(kChildClipVariable);
    EXPECT_EQ(result.exitCode, 0) << result.out.constData() << result.err.constData();
    // An exit code of 0 isn't enough, since GoogleTest also returns it when the filter matches
    // nothing. This line proves that the one test ran and passed, and would catch a rename that
    // left the filter behind.
    EXPECT_TRUE(result.out.contains("[  PASSED  ] 1 test")) << result.out.constData();
}

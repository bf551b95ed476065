#include "PreviewFixtures.h"

#include "inspect/MediaFormats.h"
#include "inspect/widgets/PreviewFallbackCard.h"
#include "inspect/widgets/QuickLookPreview.h"
#include "inspect/widgets/VideoPreview.h"
#include "model/locations/LocationPredicates.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtMultimedia/QMediaFormat>

#include <gtest/gtest.h>

using namespace wf;

namespace {

const QString kAutoplay = QStringLiteral("Wrenfold.settings.videoAutoplay");

class VideoPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MediaFormats::chooseBackend();
        if (QMediaFormat().supportedFileFormats(QMediaFormat::Decode).isEmpty())
            GTEST_SKIP() << "no media backend decodes anything here";
        m_clip = test::h264Clip(m_tree);
        if (m_clip.isEmpty())
            GTEST_SKIP() << "ffmpeg could not make the clip";
        platform::DefaultsStore::setShared(&m_defaults);
    }
    void TearDown() override { platform::DefaultsStore::setShared(nullptr); }

    test::TempTree m_tree;
    QString m_clip;
    platform::MemoryDefaultsStore m_defaults;
};

} // namespace

TEST_F(VideoPreviewTest, AutoplayFollowsTheSetting)
{
    struct Case {
        const char *name;
        std::optional<QVariant> value;
        bool plays;
    };
    const Case cases[] = {
        {"absent", std::nullopt, true},
        {"true", QVariant(true), true},
        {"false", QVariant(false), false},
        {"the string no", QVariant(QStringLiteral("no")), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value)
            m_defaults.set(kAutoplay, *c.value);
        else
            m_defaults.remove(kAutoplay);
        VideoPreview view;
        view.resize(320, 240);
        view.setUrl(platform::fileUrl(m_clip));
        EXPECT_EQ(view.player()->playbackState() == QMediaPlayer::PlayingState, c.plays);
        if (!c.plays)
            EXPECT_EQ(view.player()->position(), 0);
    }
}

TEST_F(VideoPreviewTest, TheSameUrlKeepsPlaying)
{
    VideoPreview view;
    view.resize(320, 240);
    view.show();
    view.setUrl(platform::fileUrl(m_clip));
    ASSERT_TRUE(test::waitUntil([&] { return view.player()->position() > 0; }, 10000)) << "the clip never played";
    test::waitUntil([] { return false; }, 1000);
    view.player()->pause();
    const qint64 position = view.player()->position();
    view.setUrl(platform::fileUrl(m_clip));
    EXPECT_EQ(view.loads(), 1);
    EXPECT_EQ(view.player()->position(), position) << "not restarted";
    EXPECT_EQ(view.player()->playbackState(), QMediaPlayer::PausedState) << "nor played or paused anew";
}

TEST_F(VideoPreviewTest, DestroyingTheViewStopsTheSound)
{
    bool stopped = false;
    VideoPreview::setDestroyedHookForTesting([&](QMediaPlayer *player) {
        stopped = player->playbackState() != QMediaPlayer::PlayingState && player->source().isEmpty();
    });
    {
        VideoPreview view;
        view.setUrl(platform::fileUrl(m_clip));
        ASSERT_EQ(view.player()->playbackState(), QMediaPlayer::PlayingState);
    }
    VideoPreview::setDestroyedHookForTesting({});
    EXPECT_TRUE(stopped);
}

TEST_F(VideoPreviewTest, ABrokenFileShowsTheCard)
{
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char &byte : noise)
        byte = char(generator.bounded(256));
    const QString broken = m_tree.file("broken.mp4", noise);
    VideoPreview view;
    view.resize(320, 240);
    view.show();
    view.setUrl(platform::fileUrl(broken));
    ASSERT_TRUE(test::waitUntil([&] { return view.showsFailure(); }, 15000));
    EXPECT_EQ(view.card()->reasonText(), QStringLiteral("This file can’t be played."));
}

TEST_F(VideoPreviewTest, PlayableTypesAreTheBackendsOwn)
{
    MediaFormats::installPlayableTypesFilter();
    EXPECT_TRUE(isPlayableMedia(platform::fileUrl(m_tree("clip.mp4"))));
    EXPECT_FALSE(isPlayableMedia(platform::fileUrl(m_tree("a.ts"))));
    const QStringList kept = playableAudiovisualTypes();
    EXPECT_FALSE(kept.isEmpty());
    for (const QString &type : kept)
        EXPECT_TRUE(MediaFormats::backendDecodes(type)) << type.toStdString();
    setPlayableTypesFilter({});

    // The preview plays what the backend opens.
    QuickLookPreview preview;
    preview.resize(320, 240);
    preview.setUrl(platform::fileUrl(m_clip));
    ASSERT_TRUE(test::waitUntil([&] { return preview.isSettled(); }, 10000));
    EXPECT_EQ(preview.currentPage()->objectName(), QStringLiteral("videoPreview"));
}

#include "inspect/widgets/VideoPreview.h"

#include "inspect/LibAv.h"
#include "inspect/MediaFile.h"
#include "inspect/MediaFormats.h"
#include "inspect/PreviewContent.h"
#include "inspect/widgets/PreviewFallbackCard.h"
#include "model/FileItemReader.h"
#include "model/icons/FileIcons.h"
#include "platform/ContentTypes.h"
#include "platform/DefaultsStore.h"
#include "platform/GuardedContinuation.h"
#include "platform/ImageFile.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/SymbolButton.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStackedLayout>

#include <algorithm>

namespace wf {

namespace {

std::function<void(QObject *)> &destroyedHook()
{
    static std::function<void(QObject *)> hook;
    return hook;
}

std::function<bool()> &audioOutputsQuery()
{
    static std::function<bool()> query;
    return query;
}

/// Every view alive, so that the player in front can pause the others.
QList<VideoPreview *> &liveViews()
{
    static QList<VideoPreview *> views;
    return views;
}

QString clockText(qint64 milliseconds)
{
    const qint64 seconds = std::max<qint64>(0, milliseconds / 1000);
    const qint64 hours = seconds / 3600;
    const QString minutesAndSeconds =
        QStringLiteral("%1:%2").arg(hours > 0 ? QStringLiteral("%1").arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                                              : QString::number((seconds / 60) % 60))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QString::number(hours) + QLatin1Char(':') + minutesAndSeconds : minutesAndSeconds;
}

/// The time left of a clip whose length is not known yet.
QString unknownDurationText()
{
    return QStringLiteral("--:--");
}

/// Stands in for the player when the media module cannot be loaded: it plays nothing, and the
/// view shows every file's card (start()).
class NoPlayer final : public platform::MediaModule::Player
{
public:
    explicit NoPlayer(QWidget *parent)
        : m_video(new QWidget(parent))
    {
    }

    QObject *object() const override { return nullptr; }
    QWidget *video() const override { return m_video; }
    void setFullScreen(bool) override {}
    void setVideoShown(bool) override {}
    void setSource(const QUrl &) override {}
    QUrl source() const override { return QUrl(); }
    void play() override {}
    void pause() override {}
    bool isPlaying() const override { return false; }
    qint64 position() const override { return 0; }
    void setPosition(qint64) override {}
    qint64 duration() const override { return 0; }
    bool hasVideo() const override { return false; }
    bool isLoaded() const override { return false; }
    QImage taggedPicture() const override { return QImage(); }
    bool sessionHasAudioOutputs() const override { return false; }
    void attachAudioOutput(bool) override {}
    void detachAudioOutput() override {}
    bool hasAudioOutput() const override { return false; }
    void setMuted(bool) override {}

private:
    QWidget *m_video;
};

} // namespace

void VideoPreview::setDestroyedHookForTesting(std::function<void(QObject *)> hook)
{
    destroyedHook() = std::move(hook);
}

void VideoPreview::setHasAudioOutputsForTesting(std::function<bool()> query)
{
    audioOutputsQuery() = std::move(query);
}

VideoPreview::VideoPreview(QWidget *parent)
    : QWidget(parent)
{
    MediaFormats::chooseBackend();
    platform::MediaModule::Listener listener;
    listener.playbackStateChanged = [this](bool playing) {
        if (m_inFront && playing)
            pauseOthers();
        updateControls();
    };
    listener.durationChanged = [this] { updateControls(); };
    listener.positionChanged = [this] { updateControls(); };
    listener.hasVideoChanged = [this] {
        updateCover();
        holdSoundAlone();
    };
    listener.metaDataChanged = [this] { updateCover(); };
    listener.errorOccurred = [this](bool failed) {
        if (failed)
            showFailure();
        Q_EMIT errorOccurred();
    };
    listener.mediaStatusChanged = [this](bool invalid) {
        if (invalid)
            showFailure();
        else
            holdSoundAlone();
    };
    listener.audioOutputsChanged = [this] { followAudioOutputs(); };
    const platform::MediaModule *media = platform::MediaModule::get();
    if (media)
        m_player.reset(media->createPlayer(this, listener));
    else
        m_player = std::make_unique<NoPlayer>(this);

    setObjectName(QStringLiteral("videoPreview"));
    liveViews().append(this);
    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);

    m_playerPage = new QWidget(this);
    m_playerPage->setObjectName(QStringLiteral("videoPlayerPage"));
    auto *column = new QVBoxLayout(m_playerPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_picture = new QStackedLayout;
    m_video = m_player->video();
    m_video->setObjectName(QStringLiteral("videoPicture"));
    m_coverPage = new QWidget(m_playerPage);
    auto *coverColumn = new QVBoxLayout(m_coverPage);
    coverColumn->setContentsMargins(8, 8, 8, 4);
    coverColumn->setSpacing(6);
    m_cover = new QLabel(m_coverPage);
    m_cover->setObjectName(QStringLiteral("videoCover"));
    m_cover->setMinimumSize(1, 1);
    m_cover->installEventFilter(this);
    // The picture and the title sit together about the middle.
    m_cover->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_title = new QLabel(m_coverPage);
    m_title->setObjectName(QStringLiteral("videoTitle"));
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_title->setWordWrap(true);
    m_title->setFont(controlFont(13, QFont::DemiBold));
    m_title->hide();
    coverColumn->addWidget(m_cover, 3);
    coverColumn->addWidget(m_title, 2);
    m_picture->addWidget(m_video);
    m_picture->addWidget(m_coverPage);
    column->addLayout(m_picture, 1);

    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(6, 0, 6, 4);
    controls->setSpacing(6);
    const auto color = [] { return ControlColors::primary(); };
    m_play = new SymbolButton(QStringLiteral("play.fill"), 14, 24, m_playerPage, color);
    m_play->setObjectName(QStringLiteral("videoPlayPause"));
    m_play->setToolTip(tr("Play"));
    m_elapsed = new QLabel(QStringLiteral("0:00"), m_playerPage);
    m_elapsed->setObjectName(QStringLiteral("videoElapsed"));
    m_position = new QSlider(Qt::Horizontal, m_playerPage);
    m_position->setObjectName(QStringLiteral("videoPosition"));
    m_remaining = new QLabel(unknownDurationText(), m_playerPage);
    m_remaining->setObjectName(QStringLiteral("videoRemaining"));
    m_mute = new SymbolButton(QStringLiteral("speaker.wave.2.fill"), 14, 24, m_playerPage, color);
    m_mute->setObjectName(QStringLiteral("videoMute"));
    m_mute->setToolTip(tr("Mute"));
    m_fullScreen = new SymbolButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), 14, 24, m_playerPage, color);
    m_fullScreen->setObjectName(QStringLiteral("videoFullScreen"));
    m_fullScreen->setToolTip(tr("Full Screen"));
    for (QLabel *label : {m_elapsed, m_remaining})
        label->setFont(controlFont(10.5));
    controls->addWidget(m_play);
    controls->addWidget(m_elapsed);
    controls->addWidget(m_position, 1);
    controls->addWidget(m_remaining);
    controls->addWidget(m_mute);
    controls->addWidget(m_fullScreen);
    column->addLayout(controls);
    m_pages->addWidget(m_playerPage);

    m_card = new PreviewFallbackCard(this);
    m_pages->addWidget(m_card);

    connect(m_play, &QAbstractButton::clicked, this, [this] {
        if (m_player->isPlaying())
            m_player->pause();
        else
            m_player->play();
    });
    connect(m_mute, &QAbstractButton::clicked, this, [this] {
        if (!m_player->hasAudioOutput())
            return;
        m_muted = !m_muted;
        m_player->setMuted(m_muted);
        updateControls();
    });
    connect(m_fullScreen, &QAbstractButton::clicked, this, &VideoPreview::toggleFullScreen);
    connect(m_position, &QSlider::sliderPressed, this, [this] { m_scrubbing = true; });
    connect(m_position, &QSlider::sliderReleased, this, [this] {
        m_scrubbing = false;
        m_player->setPosition(m_position->value());
    });
    followAudioOutputs();
}

VideoPreview::~VideoPreview()
{
    liveViews().removeOne(this);
    // The sound stops now, not when the backend's pipeline is torn down later.
    m_player->pause();
    m_player->setSource(QUrl());
    if (destroyedHook())
        destroyedHook()(m_player->object());
}

void VideoPreview::setUrl(const QUrl &url)
{
    if (url == m_url)
        return;
    m_url = url;
    m_player->pause();
    // The file before stops now; this one reaches the player once its streams are known.
    m_player->setSource(QUrl());
    m_pages->setCurrentWidget(m_playerPage);
    m_card->setUrl(url);
    m_cover->clear();
    m_coverArt = QImage();
    m_shownCover = QImage();
    m_stillPicture = false;
    m_title->clear();
    ++m_loads;
    if (m_inFront)
        pauseOthers();
    updateCover();
    QPointer<VideoPreview> guard(this);
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                                      [path = platform::localPath(url)] { return probe(path); }),
        this, [guard, url](const Probe &probed) {
            if (guard && guard->m_url == url)
                guard->start(probed);
        });
    // The card needs the item's facts should the player refuse the file.
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [url] { return FileItemReader::fromUrl(url); }),
        this, [guard, url](const std::optional<FileItem> &item) {
            if (guard && guard->m_url == url && item)
                guard->m_card->setItem(*item);
        });
}

VideoPreview::Probe VideoPreview::probe(const std::optional<QString> &path)
{
    Probe probed;
    if (!path || !LibAv::get())
        return probed;
    const std::optional<MediaFile> file = MediaFile::open(*path);
    if (!file) {
        probed.kind = Probe::Kind::unreadable;
        return probed;
    }
    // Qt reads the tags of the container alone, which in Ogg hold no title.
    probed.title = file->title();
    const MediaFile::Streams streams = file->streams();
    if (streams.movingPicture) {
        probed.kind = Probe::Kind::movingPicture;
    } else if (streams.sound) {
        probed.kind = Probe::Kind::sound;
        // Decoded here, under the limit for pictures from outside: the player's own decoding
        // of a still frame with no rate brings the process down.
        if (!streams.attachedPicture.isEmpty())
            probed.cover = platform::readImageData(streams.attachedPicture, platform::kImageAllocationLimitBytes, true, kCoverLongSide)
                               .value_or(QImage());
    }
    return probed;
}

void VideoPreview::start(const Probe &probed)
{
    if (probed.kind == Probe::Kind::unreadable) {
        showFailure();
        return;
    }
    // No media module: said as the player's own failure would be.
    if (!m_player->object()) {
        showFailure();
        Q_EMIT errorOccurred();
        return;
    }
    // A song's cover never reaches the video output: without one the backend makes no
    // renderer for it.
    m_stillPicture = probed.kind == Probe::Kind::sound;
    m_player->setVideoShown(!m_stillPicture);
    m_coverArt = probed.cover;
    if (probed.title)
        m_title->setText(*probed.title);
    m_player->setSource(m_url);
    updateCover();
    const bool autoplay = platform::DefaultsStore::shared().boolValue(QStringLiteral("Wrenfold.settings.videoAutoplay")).value_or(true);
    const bool anotherInFront = std::ranges::any_of(liveViews(), [this](const VideoPreview *view) { return view != this && view->m_inFront; });
    if (autoplay && !anotherInFront)
        m_player->play();
}

bool VideoPreview::isStarted() const
{
    return !m_player->source().isEmpty() || showsFailure();
}

bool VideoPreview::showsCover() const
{
    return !m_coverArt.isNull() && m_picture->currentWidget() == m_coverPage && m_pages->currentWidget() == m_playerPage;
}

bool VideoPreview::showsMovingPicture() const
{
    return m_player->hasVideo() && !m_stillPicture;
}

bool VideoPreview::showsFailure() const
{
    return m_pages->currentWidget() == m_card;
}

QString VideoPreview::titleText() const
{
    return m_title->isVisibleTo(this) ? m_title->text() : QString();
}

void VideoPreview::setInFront(bool inFront)
{
    m_inFront = inFront;
    if (inFront && !m_url.isEmpty())
        pauseOthers();
}

void VideoPreview::pauseOthers()
{
    for (VideoPreview *view : liveViews()) {
        if (view != this && view->m_player->isPlaying())
            view->m_player->pause();
    }
}

bool VideoPreview::sessionHasAudioOutputs() const
{
    return audioOutputsQuery() ? audioOutputsQuery()() : m_player->sessionHasAudioOutputs();
}

void VideoPreview::followAudioOutputs()
{
    if (sessionHasAudioOutputs())
        m_player->attachAudioOutput(m_muted);
    else
        m_player->detachAudioOutput();
    holdSoundAlone();
}

bool VideoPreview::hasNothingToPlay() const
{
    return m_player->isLoaded() && !m_player->hasAudioOutput() && !showsMovingPicture();
}

void VideoPreview::holdSoundAlone()
{
    if (hasNothingToPlay() && m_player->isPlaying())
        m_player->pause();
    updateControls();
}

void VideoPreview::showFailure()
{
    m_player->pause();
    m_card->setReason(PreviewContent::reasonText(PreviewFailure::unplayable));
    m_pages->setCurrentWidget(m_card);
}

void VideoPreview::toggleFullScreen()
{
    m_player->setFullScreen(!m_video->isFullScreen());
}

void VideoPreview::updateCover()
{
    if (showsMovingPicture()) {
        m_picture->setCurrentWidget(m_video);
        return;
    }
    QImage art = m_coverArt;
    // Only where libavformat could not tell (another backend's tags): the player's pictures.
    if (art.isNull() && !m_stillPicture)
        art = m_player->taggedPicture();
    m_shownCover = art;
    if (art.isNull())
        m_cover->setPixmap(FileIcons::icon(platform::ContentTypes::typeForFileName(platform::lastPathComponent(m_url.path())), false)
                               .toIcon()
                               .pixmap(PreviewFallbackCard::kIconSize));
    m_title->setVisible(!m_title->text().isEmpty());
    m_picture->setCurrentWidget(m_coverPage);
    fitCover();
}

void VideoPreview::fitCover()
{
    // The label may not be laid out yet (a page just made current, a panel still opening):
    // it is scaled again once it has its size, never left at a stamp's.
    if (m_shownCover.isNull())
        return;
    const int side = std::max(64, std::min(m_cover->width(), m_cover->height()));
    const QSize wanted = QSize(side, side) * devicePixelRatioF();
    const QSize fitted = m_shownCover.size().scaled(wanted, Qt::KeepAspectRatio);
    if (!m_cover->pixmap().isNull() && m_cover->pixmap().size() == fitted)
        return;
    m_cover->setPixmap(QPixmap::fromImage(m_shownCover.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

bool VideoPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_cover && event->type() == QEvent::Resize)
        fitCover();
    return QWidget::eventFilter(watched, event);
}

void VideoPreview::updateControls()
{
    const bool playing = m_player->isPlaying();
    m_play->setSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    const bool nothingToPlay = hasNothingToPlay();
    m_play->setEnabled(!nothingToPlay);
    m_play->setToolTip(nothingToPlay ? tr("No sound output") : playing ? tr("Pause") : tr("Play"));
    const bool audio = m_player->hasAudioOutput();
    m_mute->setEnabled(audio);
    m_mute->setSymbol(!audio || m_muted ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill"));
    m_mute->setToolTip(!audio ? tr("No sound output") : m_muted ? tr("Unmute") : tr("Mute"));
    // A stream whose length is not known yet (a Matroska file read from its start) plays
    // all the same: its clock runs, and the time left says it is not known.
    const qint64 duration = std::max<qint64>(0, m_player->duration());
    const bool knowsDuration = duration > 0;
    qint64 position = std::max<qint64>(0, m_player->position());
    if (knowsDuration)
        position = std::min(position, duration);
    m_position->setRange(0, int(std::min<qint64>(duration, std::numeric_limits<int>::max())));
    if (!m_scrubbing)
        m_position->setValue(int(std::min(position, duration)));
    m_elapsed->setText(clockText(position));
    m_remaining->setText(knowsDuration ? QLatin1Char('-') + clockText(duration - position) : unknownDurationText());
}

} // namespace wf

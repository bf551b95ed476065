// libwrenfold-media.so: Qt Multimedia's player behind the calls of platform/MediaModule.h.

#include "platform/MediaModule.h"

#include <QtGui/QKeyEvent>
#include <QtMultimedia/QAudioDevice>
#include <QtMultimedia/QAudioOutput>
#include <QtMultimedia/QMediaDevices>
#include <QtMultimedia/QMediaFormat>
#include <QtMultimedia/QMediaMetaData>
#include <QtMultimedia/QMediaPlayer>
#include <QtMultimediaWidgets/QVideoWidget>

#include <utility>

namespace wf::platform {

namespace {

/// The picture of a video: fitted whole, letterboxed; Escape leaves full screen.
class FittedVideoWidget final : public QVideoWidget
{
public:
    using QVideoWidget::QVideoWidget;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && isFullScreen()) {
            setFullScreen(false);
            event->accept();
            return;
        }
        QVideoWidget::keyPressEvent(event);
    }
};

class Player final : public MediaModule::Player
{
public:
    Player(QWidget *parent, const MediaModule::Listener &listener)
        : m_listening(new QObject)
        , m_player(new QMediaPlayer(parent))
        , m_devices(new QMediaDevices(parent))
        , m_video(new FittedVideoWidget(parent))
    {
        m_video->setAspectRatioMode(Qt::KeepAspectRatio);
        m_player->setVideoOutput(m_video);
        QObject::connect(m_player, &QMediaPlayer::playbackStateChanged, m_listening,
                         [notify = listener.playbackStateChanged](QMediaPlayer::PlaybackState state) {
                             notify(state == QMediaPlayer::PlayingState);
                         });
        QObject::connect(m_player, &QMediaPlayer::durationChanged, m_listening, [notify = listener.durationChanged] { notify(); });
        QObject::connect(m_player, &QMediaPlayer::positionChanged, m_listening, [notify = listener.positionChanged] { notify(); });
        QObject::connect(m_player, &QMediaPlayer::hasVideoChanged, m_listening, [notify = listener.hasVideoChanged] { notify(); });
        QObject::connect(m_player, &QMediaPlayer::metaDataChanged, m_listening, [notify = listener.metaDataChanged] { notify(); });
        QObject::connect(m_player, &QMediaPlayer::errorOccurred, m_listening,
                         [notify = listener.errorOccurred](QMediaPlayer::Error error) { notify(error != QMediaPlayer::NoError); });
        QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, m_listening,
                         [notify = listener.mediaStatusChanged](QMediaPlayer::MediaStatus status) {
                             notify(status == QMediaPlayer::InvalidMedia);
                         });
        QObject::connect(m_devices, &QMediaDevices::audioOutputsChanged, m_listening,
                         [notify = listener.audioOutputsChanged] { notify(); });
    }

    ~Player() override
    {
        // The listener's owner is going: nothing the objects signal while going reaches it.
        delete m_listening;
        delete m_player;
        delete m_audio;
        delete m_devices;
        delete m_video;
    }

    QObject *object() const override { return m_player; }
    QWidget *video() const override { return m_video; }
    void setFullScreen(bool fullScreen) override { m_video->setFullScreen(fullScreen); }
    void setVideoShown(bool shown) override { m_player->setVideoOutput(shown ? m_video : nullptr); }

    void setSource(const QUrl &url) override { m_player->setSource(url); }
    QUrl source() const override { return m_player->source(); }
    void play() override { m_player->play(); }
    void pause() override { m_player->pause(); }
    bool isPlaying() const override { return m_player->playbackState() == QMediaPlayer::PlayingState; }
    qint64 position() const override { return m_player->position(); }
    void setPosition(qint64 milliseconds) override { m_player->setPosition(milliseconds); }
    qint64 duration() const override { return m_player->duration(); }
    bool hasVideo() const override { return m_player->hasVideo(); }

    bool isLoaded() const override
    {
        switch (m_player->mediaStatus()) {
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferingMedia:
        case QMediaPlayer::BufferedMedia:
        case QMediaPlayer::EndOfMedia:
            return true;
        default:
            return false;
        }
    }

    QImage taggedPicture() const override
    {
        const QMediaMetaData tags = m_player->metaData();
        const QImage cover = tags.value(QMediaMetaData::CoverArtImage).value<QImage>();
        return cover.isNull() ? tags.value(QMediaMetaData::ThumbnailImage).value<QImage>() : cover;
    }

    bool sessionHasAudioOutputs() const override { return !QMediaDevices::audioOutputs().isEmpty(); }

    void attachAudioOutput(bool muted) override
    {
        if (m_audio)
            return;
        m_audio = new QAudioOutput(m_player->parent());
        m_audio->setMuted(muted);
        m_player->setAudioOutput(m_audio);
    }

    void detachAudioOutput() override
    {
        if (!m_audio)
            return;
        m_player->setAudioOutput(nullptr);
        delete std::exchange(m_audio, nullptr);
    }

    bool hasAudioOutput() const override { return m_audio != nullptr; }

    void setMuted(bool muted) override
    {
        if (m_audio)
            m_audio->setMuted(muted);
    }

private:
    /// The context of the listener's connections.
    QObject *m_listening;
    QMediaPlayer *m_player;
    QMediaDevices *m_devices;
    QVideoWidget *m_video;
    QAudioOutput *m_audio = nullptr;
};

QList<QMimeType> decodableFormats()
{
    QList<QMimeType> types;
    for (const QMediaFormat::FileFormat format : QMediaFormat().supportedFileFormats(QMediaFormat::Decode))
        types.append(QMediaFormat(format).mimeType());
    return types;
}

MediaModule::Player *createPlayer(QWidget *parent, const MediaModule::Listener &listener)
{
    return new Player(parent, listener);
}

} // namespace

} // namespace wf::platform

extern "C" Q_DECL_EXPORT const wf::platform::MediaModule *wf_media_module()
{
    using namespace wf::platform;
    static const MediaModule functions{.decodableFormats = &decodableFormats, .createPlayer = &createPlayer};
    return &functions;
}

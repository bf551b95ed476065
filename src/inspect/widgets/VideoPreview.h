#pragma once

#include <QtCore/QUrl>
#include <QtMultimedia/QMediaPlayer>
#include <QtWidgets/QWidget>

#include <functional>

class QAudioOutput;
class QLabel;
class QSlider;
class QStackedLayout;
class QVideoWidget;

namespace wf {

class PreviewFallbackCard;
class SymbolButton;

/// Plays one audio or video file: a QMediaPlayer with a QAudioOutput and a QVideoWidget, the
/// picture fitted whole and letterboxed, with inline controls (play/pause, a position slider
/// with the elapsed and remaining time, mute, full screen, which Escape leaves). An audio file
/// shows its cover art, else its icon. Playback starts on its own unless
/// "Wrenfold.settings.videoAutoplay" holds the bool false. A file the player cannot open shows
/// the preview card with its reason. Destroying the view stops the sound at once. GUI thread.
class VideoPreview : public QWidget
{
    Q_OBJECT
public:
    explicit VideoPreview(QWidget *parent = nullptr);
    ~VideoPreview() override;

    /// Plays `url`. The URL already loaded: nothing happens (re-rendering a panel never
    /// restarts or pauses playback). Another: the old player pauses and the new source starts.
    void setUrl(const QUrl &url);
    QUrl url() const { return m_url; }

    QMediaPlayer *player() const { return m_player; }
    /// Whether the card with "This file can’t be played." shows.
    bool showsFailure() const;
    PreviewFallbackCard *card() const { return m_card; }
    /// How many sources were set (tests: the same URL twice loads once).
    int loads() const { return m_loads; }

    /// Tests: called from the destructor once the player has been stopped and cleared.
    static void setDestroyedHookForTesting(std::function<void(QMediaPlayer *player)> hook);

private:
    void updateControls();
    void updateCover();
    void showFailure();
    void toggleFullScreen();

    QUrl m_url;
    int m_loads = 0;
    QMediaPlayer *m_player;
    QAudioOutput *m_audio;
    QVideoWidget *m_video;
    QLabel *m_cover;
    PreviewFallbackCard *m_card;
    QStackedLayout *m_pages;
    QWidget *m_playerPage;
    SymbolButton *m_play;
    SymbolButton *m_mute;
    SymbolButton *m_fullScreen;
    QSlider *m_position;
    QLabel *m_elapsed;
    QLabel *m_remaining;
    bool m_scrubbing = false;
};

} // namespace wf

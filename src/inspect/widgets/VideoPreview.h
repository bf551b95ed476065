#pragma once

#include "platform/MediaModule.h"

#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QSlider;
class QStackedLayout;

namespace wf {

class PreviewFallbackCard;
class SymbolButton;

/// Plays one audio or video file: a QMediaPlayer with a QVideoWidget (made by the media module,
/// platform/MediaModule.h, loaded with the first view), the picture fitted whole and letterboxed,
/// with inline controls (play/pause, a position slider with the elapsed and remaining time, mute,
/// full screen, which Escape leaves). An audio file shows its cover art,
/// else its icon, and the title its tags give. Playback starts on its own unless
/// "Wrenfold.settings.videoAutoplay" holds the bool false, or a player in front lives (below).
/// A file the player cannot open, any failure of the player, or a player that cannot be loaded,
/// shows the preview card with its reason. Destroying the view stops the sound at once. GUI
/// thread.
///
/// A file's streams are read with libavformat (on the pool) before the player gets it: one
/// whose only pictures are attached ones (a song's cover) is sound, played without a video
/// output, its cover decoded from the picture's bytes by Qt's image reader; one libavformat
/// cannot open shows the card without reaching the player.
///
/// Sound goes to a QAudioOutput only while the session has a sound output: the backend's audio
/// renderer takes the process down without one (a session with no sound server). Without one
/// a video plays muted, the mute button disabled; a file with sound alone holds at its start,
/// the play button disabled too (the backend's clock runs on the sound it writes). The view
/// follows the device list as it changes.
///
/// One player can be in front (Quick Look's): when it takes a file or starts playing, every
/// other player pauses (and stays paused), and the others do not start by themselves while it
/// lives, so that one file never sounds twice.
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

    /// The QMediaPlayer (tests reach it with qobject_cast); nothing when the media module could
    /// not be loaded.
    QObject *player() const { return m_player->object(); }
    /// Whether the file's streams have been read and the player given it, or the card shown.
    bool isStarted() const;
    /// Whether the cover decoded from the file shows (not its icon).
    bool showsCover() const;
    /// Whether the card with "This file can’t be played." shows.
    bool showsFailure() const;
    PreviewFallbackCard *card() const { return m_card; }
    /// The title line shown under an audio file's picture; empty when hidden.
    QString titleText() const;

    /// Makes this the player in front (see above).
    void setInFront(bool inFront);
    /// How many sources were set (tests: the same URL twice loads once).
    int loads() const { return m_loads; }

    /// Tests: called from the destructor once the player (player()) has been stopped and cleared.
    static void setDestroyedHookForTesting(std::function<void(QObject *player)> hook);
    /// Tests: replaces the query of whether the session has a sound output
    /// (QMediaDevices::audioOutputs()); an empty function restores it. Views read it when made
    /// and when the device list changes.
    static void setHasAudioOutputsForTesting(std::function<bool()> query);

Q_SIGNALS:
    /// The player reported an error (QMediaPlayer::errorOccurred), or none could be loaded.
    void errorOccurred();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// What the pool read of a file before the player gets it.
    struct Probe {
        enum class Kind {
            unknown, ///< not read (no libavformat, not a local file): the player decides
            unreadable,
            sound, ///< sound, with at most still pictures
            movingPicture,
        };
        Kind kind = Kind::unknown;
        std::optional<QString> title;
        QImage cover;
    };
    /// The cover's long side at most, in pixels: more than any preview shows.
    static constexpr int kCoverLongSide = 1600;
    static Probe probe(const std::optional<QString> &path);
    void start(const Probe &probed);
    /// Whether the player shows a picture that moves (a song's cover is not one).
    bool showsMovingPicture() const;
    void followAudioOutputs();
    bool sessionHasAudioOutputs() const;
    /// Whether the loaded file has sound alone while no output is attached.
    bool hasNothingToPlay() const;
    /// Pauses such a file and updates the controls.
    void holdSoundAlone();
    void pauseOthers();
    void updateControls();
    void updateCover();
    /// Scales the cover shown to the label's size now: again whenever the label is laid out.
    void fitCover();
    void showFailure();
    void toggleFullScreen();

    QUrl m_url;
    int m_loads = 0;
    /// Its audio output is present only while the session has a sound output.
    std::unique_ptr<platform::MediaModule::Player> m_player;
    /// The person's choice, kept while no output is attached.
    bool m_muted = false;
    bool m_inFront = false;
    /// The file's only pictures are attached ones; the player has no video output.
    bool m_stillPicture = false;
    QImage m_coverArt;
    QImage m_shownCover; ///< the picture the cover page shows, at its own size; none: the icon
    QWidget *m_video;
    /// The picture, or the cover page of a file without one.
    QStackedLayout *m_picture;
    QWidget *m_coverPage;
    QLabel *m_cover;
    QLabel *m_title;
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

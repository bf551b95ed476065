#pragma once

#include <QtCore/QList>
#include <QtCore/QMimeType>
#include <QtCore/QUrl>
#include <QtGui/QImage>

#include <functional>

class QObject;
class QWidget;

namespace wf::platform {

/// Qt Multimedia's player and format table, in a module of ours (libwrenfold-media.so) loaded
/// when the first media file is previewed or its type is first asked about: linked, Qt
/// Multimedia and the sound and codec libraries it brings (PulseAudio, libsndfile, FLAC, Vorbis,
/// Opus, mpg123, LAME…) were loaded and bound before main() at every launch. The functions are
/// called on the GUI thread, with an application object.
struct MediaModule {
    class Player;

    /// What a player tells as it changes: each is called from the player's signal of the same
    /// name (the device list's, for the last).
    struct Listener {
        std::function<void(bool playing)> playbackStateChanged;
        std::function<void()> durationChanged;
        std::function<void()> positionChanged;
        std::function<void()> hasVideoChanged;
        std::function<void()> metaDataChanged;
        /// `failed`: the error reported is one (not QMediaPlayer::NoError).
        std::function<void(bool failed)> errorOccurred;
        /// `invalid`: the new status is QMediaPlayer::InvalidMedia.
        std::function<void(bool invalid)> mediaStatusChanged;
        /// The session's sound outputs came or went.
        std::function<void()> audioOutputsChanged;
    };

    /// The functions, the module loaded on the first call (once); nothing when it cannot be
    /// loaded. Any thread.
    static const MediaModule *get();

    /// The MIME type of each file format the backend's table lists for decoding (invalid for one
    /// the MIME database lacks); none when no backend could be loaded.
    QList<QMimeType> (*decodableFormats)() = nullptr;
    /// A player with a video widget, an audio output while one is attached and the session's
    /// device list, all children of `parent` (found there by their types), which the player
    /// deletes with itself. `listener` hears the player's and the device list's changes.
    Player *(*createPlayer)(QWidget *parent, const Listener &listener) = nullptr;
};

/// A QMediaPlayer with its outputs, behind calls of ours so that the app needs none of Qt
/// Multimedia's symbols. GUI thread.
class MediaModule::Player
{
public:
    virtual ~Player() = default;

    /// The QMediaPlayer itself (tests reach it with qobject_cast, Qt Multimedia being one
    /// library for the module and them).
    virtual QObject *object() const = 0;
    /// The picture: fitted whole, letterboxed; Escape leaves full screen.
    virtual QWidget *video() const = 0;
    virtual void setFullScreen(bool fullScreen) = 0;
    /// Whether the player renders to the video widget (else it has no video output).
    virtual void setVideoShown(bool shown) = 0;

    virtual void setSource(const QUrl &url) = 0;
    virtual QUrl source() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
    virtual qint64 position() const = 0;
    virtual void setPosition(qint64 milliseconds) = 0;
    virtual qint64 duration() const = 0;
    virtual bool hasVideo() const = 0;
    /// Whether the file is loaded (loaded, buffering, buffered or at its end).
    virtual bool isLoaded() const = 0;
    /// The picture the file's tags give (its cover art, else its thumbnail); null without one.
    virtual QImage taggedPicture() const = 0;

    /// Whether the session has a sound output (QMediaDevices::audioOutputs()).
    virtual bool sessionHasAudioOutputs() const = 0;
    /// Gives the player an audio output, muted or not; none while it has one.
    virtual void attachAudioOutput(bool muted) = 0;
    /// Takes the player's audio output away and deletes it.
    virtual void detachAudioOutput() = 0;
    virtual bool hasAudioOutput() const = 0;
    virtual void setMuted(bool muted) = 0;
};

} // namespace wf::platform

#pragma once

#include <QtCore/QStringList>

namespace wf {

/// What the media backend (Qt Multimedia's FFmpeg backend, unless QT_MEDIA_BACKEND picks
/// another) decodes. GUI thread, with an application object.
namespace MediaFormats {

/// Picks the media backend before the first media object exists: the one QT_MEDIA_BACKEND
/// names, else FFmpeg's. Qt 6.4's GStreamer backend plays far more than its format table
/// admits (WAV and AVI alone), so trimming the playable list to that table would leave
/// almost nothing to play.
void chooseBackend();
/// The MIME types the backend decodes, worked out once per run. With FFmpeg's backend: each
/// type of the app's playable list whose container has a demuxer and one of whose usual codecs
/// has a decoder in the libavformat and libavcodec the backend plays with (its own format table
/// leaves out MP3, and lists Ogg as video only). With another backend: the container formats
/// its table lists. None when no backend, or not the media module (platform/MediaModule.h),
/// loaded. Cheap: no file is read.
const QStringList &decodableTypes();
/// Whether `type`, or a type it is an alias of or inherits, is one the backend decodes.
bool backendDecodes(const QString &type);
/// Trims the app's playable list (isPlayableMedia) to backendDecodes(); without the media
/// module it keeps the list whole, so that a media file shows the player's card saying it cannot
/// be played. Called at start.
void installPlayableTypesFilter();

} // namespace MediaFormats
} // namespace wf

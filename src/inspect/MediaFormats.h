#pragma once

#include <QtCore/QStringList>

namespace wf {

/// What the media backend (Qt Multimedia's, GStreamer on Debian; QT_MEDIA_BACKEND picks
/// another) says it decodes. GUI thread, with an application object.
namespace MediaFormats {

/// Picks the media backend before the first media object exists: the one QT_MEDIA_BACKEND
/// names, else FFmpeg's. Qt 6.4's GStreamer backend plays far more than its format table
/// admits (WAV and AVI alone), so trimming the playable list to that table would leave
/// almost nothing to play; the FFmpeg backend's table matches what it plays.
void chooseBackend();
/// The MIME types of the container formats the backend decodes, asked once per run.
const QStringList &decodableTypes();
/// Whether `type`, or a type it is an alias of or inherits, is one the backend decodes.
bool backendDecodes(const QString &type);
/// Trims the app's playable list (isPlayableMedia) to backendDecodes(). Called at start.
void installPlayableTypesFilter();

} // namespace MediaFormats
} // namespace wf

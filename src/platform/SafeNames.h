#pragma once

#include <QtCore/QString>

namespace wf::platform {

/// Whether a name that came from outside (a server listing, an archive, another
/// application's database, an imported file) names exactly one child of a folder: it is
/// not empty, not "." or "..", and holds neither "/" nor NUL. A path built from a name
/// that fails this test could leave the folder it was meant for. Pure; any thread.
bool isSafeChildName(QStringView name);

/// Whether `name` can be given to a new item: a safe child name that takes at most 255 bytes
/// in UTF-8, the most a Linux file system keeps in one name, and holds no character that
/// draws as nothing or moves other characters: no control character (U+0001 to U+001F,
/// U+007F to U+009F), no line or paragraph separator, no bidirectional mark, embedding,
/// override or isolate (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), no
/// zero-width space, word joiner, invisible operator, soft hyphen or byte-order mark. Such a name could read as another one ("a.txt"
/// with an invisible space) or with its extension turned around. The joiners letters and
/// emoji need (U+200C, U+200D) stay allowed. A name that fails it is refused before anyone is
/// asked about it. Pure; any thread.
bool isNewItemName(QStringView name);

/// Text from outside (a server's reply, a name another program wrote) made fit to show: every
/// control character (U+0000 to U+001F, U+007F to U+009F), the line and paragraph separators
/// and every bidirectional embedding, override or isolate (U+202A to U+202E, U+2066 to U+2069)
/// becomes U+FFFD, so that the text can neither break a line, move the cursor of a terminal
/// it is pasted into, nor turn the rest of a sentence around. Other text is kept. Pure; any
/// thread.
QString displaySafeText(const QString &text);

/// A whole message, with names from outside set into it, made unable to turn around: every
/// bidirectional embedding and override (U+202A to U+202E), and every isolate (U+2066 to
/// U+2068) that no later U+2069 closes, or a U+2069 that closes none, becomes U+FFFD. Closed
/// isolates are how a message sets a name apart and stay; line breaks and other text stay
/// as the message has them. For the places every message passes through (alerts, notices),
/// which cannot tell a name from their own words. Pure; any thread.
QString sentenceSafeText(const QString &text);

/// Text from outside echoed back as it was given, but readable: every character
/// isNewItemName() refuses besides "/" (the controls, bidirectional and invisible ones) written
/// as "\uXXXX", a backslash as "\\", so that a program's text can hide nothing in a reply about
/// it. Pure; any thread.
QString escapedText(const QString &text);

/// A name from outside set into a longer text: displaySafeText(), and between U+2068 and
/// U+2069 when it holds right-to-left letters or Arabic digits, so that it keeps to its own
/// place and never turns the words around it. A name of left-to-right letters, digits and
/// punctuation cannot move the text around it and is left as it is. Pure; any thread.
QString isolatedName(const QString &name);

} // namespace wf::platform

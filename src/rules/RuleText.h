#pragma once

#include <QtCore/QString>

namespace wf {

struct FileItem;

namespace ruleText {

/// An item's name as it is on the disk. A listing shows a byte that is not UTF-8 as U+FFFD;
/// the URL's path keeps it as a lone surrogate, which survives a rename unchanged and which no
/// typed text can hold, so such a byte stands for no character a person could type. Pure.
QString exactName(const FileItem &item);

/// Which characters trimmedBlanks() takes.
enum class Blanks {
    spacesAndTabs, ///< " " and "\t"
    separators,    ///< "\t" and every Unicode space separator (no-break space, em space, …)
};

/// The text without blanks at either end; line breaks are never taken. Pure.
QString trimmedBlanks(const QString &text, Blanks blanks = Blanks::separators);

} // namespace ruleText
} // namespace wf

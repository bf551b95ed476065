#pragma once

#include "inspect/widgets/PropertiesToggleRow.h"

#include <QtCore/QUrl>

namespace wf {

/// "Locked" with "Prevent edits and deletion": a switch showing the immutable attribute, off
/// when it cannot be read. Turning it writes at once (FileFlags::setImmutable, on the
/// user-initiated pool; the switch waits for the answer): success records one `lock` activity
/// and posts "Wrenfold.fileAttributesChanged" with the parent folder; a failure puts the switch
/// back with one beep and says why in place of the caption. Disabled, with a tooltip, where
/// this process may not change the attribute, and for a link. GUI thread.
class LockedToggleRow : public PropertiesToggleRow
{
    Q_OBJECT
public:
    explicit LockedToggleRow(const QUrl &url, QWidget *parent = nullptr);

    bool isLocked() const;
    /// Whether a write is on its way.
    bool isWriting() const { return m_writing; }

Q_SIGNALS:
    /// A write ended, done or refused.
    void written();

private:
    void toggled(bool locked);

    QUrl m_url;
    bool m_state = false;
    bool m_writing = false;
};

} // namespace wf

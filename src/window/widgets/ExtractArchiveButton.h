#pragma once

#include "ui/widgets/PillButtonStyle.h"

#include <QtCore/QPointer>

namespace wf {

class BrowserState;

/// "Extract All" inside a browsed archive: a prominent pill with the "arrow.up.bin" symbol and,
/// unless `narrow`, the words. A click unpacks the whole archive next to it
/// (ArchiveBrowser::extractAll()). Object name "archive.extractAll". GUI thread.
class ExtractArchiveButton : public PillStyleButton
{
    Q_OBJECT
public:
    /// `compact` is false in the pane header, true in the chips bar.
    ExtractArchiveButton(BrowserState *state, bool narrow, bool compact, QWidget *parent = nullptr);

    bool narrow() const { return m_narrow; }
    void setNarrow(bool narrow);

private:
    void applyLabel();

    QPointer<BrowserState> m_state;
    bool m_narrow = false;
};

} // namespace wf

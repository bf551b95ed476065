#include "window/widgets/ExtractArchiveButton.h"

#include "window/CommandReadiness.h"
#include "archives/ArchiveBrowser.h"
#include "browser/BrowserState.h"
#include "ui/ControlColors.h"
#include "views/SymbolPixmap.h"

namespace wf {

ExtractArchiveButton::ExtractArchiveButton(BrowserState *state, bool narrow, bool compact, QWidget *parent)
    : PillStyleButton(PillButtonStyle{.prominent = true, .compact = compact}, parent)
    , m_state(state)
    , m_narrow(narrow)
{
    setObjectName(QStringLiteral("archive.extractAll"));
    //: Tooltip of the Extract All button
    setToolTip(tr("Extract everything next to the archive"));
    //: Header button inside an archive: unpacks the whole archive next to it
    setAccessibleName(tr("Extract All"));
    setCursor(Qt::PointingHandCursor);
    // Shown so that the person sees the archive can be unpacked, but off while the Extract
    // command is.
    setEnabled(!missingFeature(CommandID::extract, nullptr));
    setIcon(QIcon(symbolPixmap(QStringLiteral("arrow.up.bin"), 14, ControlColors::onAccent(), devicePixelRatioF())));
    applyLabel();
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            ArchiveBrowser::extractAll(m_state->currentURL(), m_state);
    });
}

void ExtractArchiveButton::setNarrow(bool narrow)
{
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    applyLabel();
}

void ExtractArchiveButton::applyLabel()
{
    setText(m_narrow ? QString() : accessibleName());
    updateGeometry();
    update();
}

} // namespace wf

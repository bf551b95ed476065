/*
 * Builds a heading line from a title, an optional detail and an optional trailing widget.
 */
#include "workspaces/widgets/WorkspaceSectionTitle.h"

#include "ui/ControlColors.h"
#include "workspaces/widgets/WorkspaceAccessibility.h"
#include "workspaces/widgets/WorkspaceText.h"

#include <QtWidgets/QHBoxLayout>

namespace wf {

WorkspaceSectionTitle::WorkspaceSectionTitle(const QString &title, const std::optional<QString> &detail,
                                             QWidget *trailing, QWidget *parent)
    : QWidget(parent)
    , m_title(new WorkspaceText(title.toUpper(), 10.5, QFont::DemiBold, &ControlColors::secondary, this))
{
    installWorkspaceAccessibility();
    // Starts from the label's own font, so that size and weight stay and only the spacing changes.
    QFont spaced = m_title->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    m_title->setFont(spaced);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    if (detail) {
        m_detail = new WorkspaceText(*detail, 12, QFont::Normal, &ControlColors::secondary, this);
        row->addWidget(m_detail, 0, Qt::AlignVCenter);
    }
    // Takes up the free width, which keeps the title and detail together and pushes the trailing
    // widget to the far end.
    row->addStretch(1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}

// The title is read as the label holds it, upper-cased: "Other panes" without a detail gives
// "OTHER PANES".
QString WorkspaceSectionTitle::accessibleText() const
{
    return m_detail ? m_title->text() + QStringLiteral(", ") + m_detail->text() : m_title->text();
}

} // namespace wf

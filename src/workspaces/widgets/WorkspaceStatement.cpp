/*
 * Lays out a symbol beside a wrapping title over a wrapping detail, and joins the two texts into
 * one line for assistive tools. Everything is set up in the constructor; there is no refresh step.
 */
#include "workspaces/widgets/WorkspaceStatement.h"

#include "ui/ControlColors.h"
#include "workspaces/widgets/WorkspaceAccessibility.h"
#include "workspaces/widgets/WorkspaceSymbolView.h"
#include "workspaces/widgets/WorkspaceText.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace wf {

// The symbol's colour function is chosen here from active, and no setter changes m_active later,
// so a row with another state has to be built anew.
WorkspaceStatement::WorkspaceStatement(const QString &symbol, bool active, const QString &title, const QString &detail,
                                       QWidget *parent)
    : QWidget(parent)
    , m_active(active)
    , m_symbol(new WorkspaceSymbolView(symbol, 13, 16, active ? &ControlColors::success : &ControlColors::secondary, this))
    , m_title(new WorkspaceText(title, 12.5, QFont::Normal, [] { return ControlColors::primary(); }, this))
    , m_detail(new WorkspaceText(detail, 11.5, QFont::Normal, &ControlColors::secondary, this))
{
    installWorkspaceAccessibility();
    m_title->setWordWrap(true);
    m_detail->setWordWrap(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Level with the title's first line.
    m_symbol->setFixedHeight(m_title->fontMetrics().height());
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    // The stretch hands the texts all width beyond the fixed symbol column, so they wrap within
    // that.
    row->addLayout(texts, 1);
}

QString WorkspaceStatement::accessibleText() const
{
    return m_title->text() + QStringLiteral(", ") + m_detail->text();
}

} // namespace wf

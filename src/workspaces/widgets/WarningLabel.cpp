/*
 * Puts a symbol view and a text view, both owned by the label as its children, in a row without
 * margins; text() reads from the text view, so no second copy can differ.
 */
#include "workspaces/widgets/WarningLabel.h"

#include "ui/ControlColors.h"
#include "workspaces/widgets/WorkspaceSymbolView.h"
#include "workspaces/widgets/WorkspaceText.h"

#include <QtWidgets/QHBoxLayout>

namespace wf {

WarningLabel::WarningLabel(const QString &text, const QString &symbol, QWidget *parent)
    : QWidget(parent)
    , m_symbol(new WorkspaceSymbolView(symbol, 11, 11, &ControlColors::warning, this))
    , m_text(new WorkspaceText(text, 11.5, QFont::Medium, &ControlColors::secondary, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    // Fixed both ways, the label keeps the size its row asks for, and a surrounding layout neither
    // stretches nor squeezes it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString WarningLabel::text() const
{
    return m_text->text();
}

} // namespace wf

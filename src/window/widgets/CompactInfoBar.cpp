#include "window/widgets/CompactInfoBar.h"

#include "browser/BrowserState.h"
#include "platform/Paths.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

CompactInfoBar::CompactInfoBar(BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_name(new QLabel(this))
{
    setObjectName(QStringLiteral("compactInfoBar"));
    setFixedHeight(barHeight);
    m_name->setObjectName(QStringLiteral("compactInfoName"));
    m_name->setTextFormat(Qt::PlainText);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->addWidget(m_name, 1);
    if (state) {
        connect(state, &BrowserState::selectionChanged, this, &CompactInfoBar::refresh);
        connect(state, &BrowserState::itemsChanged, this, &CompactInfoBar::refresh);
    }
    refresh();
}

QString CompactInfoBar::text() const
{
    return m_name->text();
}

void CompactInfoBar::refresh()
{
    QString name;
    if (m_state && !m_state->selection().isEmpty()) {
        // The listing's order, so that the same selection always names the same item.
        for (const FileItem &item : m_state->items()) {
            if (m_state->selection().contains(item.url)) {
                name = platform::displayText(item.name);
                break;
            }
        }
    }
    m_name->setText(name);
}

} // namespace wf

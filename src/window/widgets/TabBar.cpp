#include "window/widgets/TabBar.h"

#include "app/AppState.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>

namespace wf {

TabBar::TabBar(AppState *app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("tabBar"));
    setMinimumHeight(36);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    connect(app, &AppState::tabsChanged, this, &TabBar::rebuild);
    rebuild();
}

void TabBar::rebuild()
{
    QLayout *row = layout();
    while (QLayoutItem *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QMetaObject::Connection &watch : std::as_const(m_watches))
        disconnect(watch);
    m_watches.clear();
    if (!m_app)
        return;
    for (BrowserState *tab : m_app->tabs()) {
        // The label follows the tab's navigation; at the next turn, since a click may navigate.
        m_watches << connect(tab, &BrowserState::currentURLChanged, this, &TabBar::rebuild, Qt::QueuedConnection);
        auto *button = new QPushButton(WrenfoldWindow::titleFor(tab->currentURL()), this);
        button->setFlat(true);
        const QUuid id = tab->id();
        connect(button, &QPushButton::clicked, this, [this, id] {
            if (m_app)
                m_app->setActiveTabID(id);
        });
        row->addWidget(button);
    }
    static_cast<QHBoxLayout *>(row)->addStretch();
}

} // namespace wf

#include "window/widgets/TitleRowStrip.h"

#include "app/ActivePaneLocation.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "window/CompactInfoText.h"
#include "window/widgets/FolderAncestorMenu.h"
#include "window/widgets/WindowDragArea.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolButton>

namespace wf {

TitleRowStrip::TitleRowStrip(AppState *app, QWidget *parent)
    : QWidget(parent)
    , m_location(new ActivePaneLocation(app, this))
    , m_title(new QToolButton(this))
    , m_dragArea(new WindowDragArea(*this))
{
    setObjectName(QStringLiteral("titleRowStrip"));
    setFixedWidth(fixedWidth);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    m_title->setObjectName(QStringLiteral("titleRowLocation"));
    m_title->setAutoRaise(true);
    m_title->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Out of the Tab walk: the address bar beside it, which Tab reaches, offers every folder
    // above this one as its crumbs.
    m_title->setFocusPolicy(Qt::ClickFocus);
    QFont font = m_title->font();
    font.setBold(true);
    m_title->setFont(font);
    //: The merged title row: the folder name opens a menu of the folders above it
    m_title->setAccessibleDescription(tr("Shows the folders that contain this one"));
    layout->addWidget(m_title);
    layout->addStretch();
    connect(m_title, &QToolButton::clicked, this, &TitleRowStrip::showLocationMenu);
    connect(m_location, &ActivePaneLocation::changed, this, &TitleRowStrip::showTitle);
    showTitle();
}

QString TitleRowStrip::title() const
{
    return m_fullTitle;
}

void TitleRowStrip::showLocationMenu()
{
    if (BrowserState *pane = m_location->pane())
        FolderAncestorMenu::popUp(folderAncestors(pane->currentURL()), pane);
}

void TitleRowStrip::showTitle()
{
    const QUrl url = m_location->url();
    const QString title = WrenfoldWindow::titleFor(url);
    m_fullTitle = title;
    elideTitle();
    m_title->setAccessibleName(title);
    m_title->setEnabled(m_location->pane() && !folderAncestors(url).isEmpty());
}

void TitleRowStrip::elideTitle()
{
    // The room inside the strip's margins, less the button's own padding.
    const QMargins margins = layout()->contentsMargins();
    const int room = fixedWidth - margins.left() - margins.right() - 12;
    const QString shown = m_title->fontMetrics().elidedText(m_fullTitle, Qt::ElideMiddle, room);
    m_title->setText(shown);
    m_title->setToolTip(shown == m_fullTitle ? QString() : m_fullTitle);
}

} // namespace wf

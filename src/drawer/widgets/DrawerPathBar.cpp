#include "drawer/widgets/DrawerPathBar.h"

#include "drawer/DrawerService.h"
#include "drawer/DrawerTree.h"
#include "drawer/widgets/DrawerControls.h"
#include "drawer/widgets/DrawerHandles.h"
#include "ui/ControlColors.h"
#include "views/SymbolPixmap.h"
#include "window/widgets/TrailingCrumbsLayout.h"

#include <QtCore/QPointer>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <utility>

namespace wf {

namespace {

/// A symbol or text of the bar that lets the pointer through to the move handle behind it.
QLabel *passThroughLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

// ---- Crumb --------------------------------------------------------------------------------------

DrawerCrumbButton::DrawerCrumbButton(const QString &name, bool last, QWidget *parent)
    : QAbstractButton(parent)
    , m_last(last)
{
    setObjectName(QStringLiteral("drawer.crumb"));
    setText(name);
    setAccessibleName(name);
    setFont(drawerFont(this, 12, last ? QFont::DemiBold : QFont::Normal));
    // The last crumb is the capsule's title: a click opens the folder chooser, whose chevron
    // beside it is the keyboard's way there.
    setFocusPolicy(last ? Qt::NoFocus : Qt::TabFocus);
    watchKeyboardFocus(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize DrawerCrumbButton::sizeHint() const
{
    return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 2, 22};
}

QSize DrawerCrumbButton::minimumSizeHint() const
{
    return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(QStringLiteral("a…b")))), 22};
}

void DrawerCrumbButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_last ? ControlColors::primary() : ControlColors::secondary());
    const QString shown = QFontMetricsF(font()).elidedText(text(), Qt::ElideMiddle, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (hasKeyboardFocus(this)) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ControlColors::accent(), 1.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    }
}

// ---- Chooser ------------------------------------------------------------------------------------

DrawerChooserButton::DrawerChooserButton(DrawerService &drawer, QWidget *parent)
    : RoundButton(parent)
    , m_drawer(drawer)
{
    setObjectName(QStringLiteral("drawer.tree"));
    setFixedSize(22, 22);
    setFocusPolicy(Qt::TabFocus);
    watchKeyboardFocus(this);
    setCheckable(true);
    //: Drawer: the button that lists the places to show
    setToolTip(tr("Choose a folder"));
    setAccessibleName(toolTip());
    setChecked(drawer.showsTree());
    connect(this, &QAbstractButton::clicked, this, [this] {
        m_drawer.setShowsTree(!m_drawer.showsTree());
        setChecked(m_drawer.showsTree());
    });
    connect(&drawer, &DrawerService::showsTreeChanged, this, [this] {
        setChecked(m_drawer.showsTree());
        update();
    });
}

void DrawerChooserButton::paintEvent(QPaintEvent *)
{
    const bool open = m_drawer.showsTree();
    paintSymbolOnCircle(open ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 9, ControlColors::secondary(),
                        ControlColors::withOpacity(ControlColors::primary(), open ? 0.16 : 0.08));
    if (hasKeyboardFocus(this)) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ControlColors::accent(), 1.5));
        painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }
}

// ---- Bar ------------------------------------------------------------------------------------------

QString DrawerPathBar::recentsText()
{
    //: Drawer: header of the recent files
    return tr("Recents");
}

DrawerPathBar::DrawerPathBar(DrawerService &drawer, QWidget *parent)
    : SolidSurface(AnyInsettableShape::capsule(), false, parent)
    , m_drawer(drawer)
{
    setObjectName(QStringLiteral("drawer.pathBar"));
    setFixedHeight(kHeight);
    m_handle = new DrawerMoveHandle(drawer, this);
    m_handle->setGeometry(rect());
    m_handle->lower();
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(14, 0, 11, 0);
    m_row->setSpacing(6);
    m_row->addSpacing(4);
    m_row->addStretch(0);
    m_chooser = new DrawerChooserButton(drawer, this);
    m_row->addWidget(m_chooser);
    connect(&drawer, &DrawerService::folderChanged, this, &DrawerPathBar::rebuild);
    connect(&drawer, &DrawerService::isPinnedChanged, this, &DrawerPathBar::followPinned);
    rebuild();
    followPinned();
}

void DrawerPathBar::resizeEvent(QResizeEvent *event)
{
    SolidSurface::resizeEvent(event);
    m_handle->setGeometry(rect());
}

void DrawerPathBar::mousePressEvent(QMouseEvent *event)
{
    m_pressedAt.reset();
    if (m_drawer.isPinned()) {
        m_handle->press(event);
    } else if (event->button() == Qt::LeftButton) {
        m_pressedAt = event->position();
        event->accept();
    } else {
        event->ignore();
    }
}

void DrawerPathBar::mouseMoveEvent(QMouseEvent *event)
{
    m_handle->drag(event);
}

void DrawerPathBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (const std::optional<QPointF> pressed = std::exchange(m_pressedAt, std::nullopt)) {
        event->accept();
        // The whole capsule is the chooser's, as its chevron is: a click, not a slip of the hand.
        const bool still = (event->position() - *pressed).manhattanLength() < QApplication::startDragDistance();
        if (event->button() == Qt::LeftButton && still && rect().contains(event->position().toPoint()))
            m_chooser->click();
        return;
    }
    m_handle->release(event);
}

void DrawerPathBar::followPinned()
{
    m_handle->setVisible(m_drawer.isPinned());
}

void DrawerPathBar::rebuild()
{
    if (m_where) {
        // A crumb may be running its click now: it goes once the event is over.
        m_row->removeWidget(m_where);
        m_where->hide();
        m_where->deleteLater();
    }
    m_crumbs.clear();
    m_where = new QWidget(this);
    auto *where = new QHBoxLayout(m_where);
    where->setContentsMargins(0, 0, 0, 0);
    where->setSpacing(6);
    QLabel *mark = passThroughLabel(m_where);
    where->addWidget(mark);
    const std::optional<QUrl> &folder = m_drawer.folder();
    if (!folder) {
        mark->setPixmap(symbolPixmap(QStringLiteral("clock"), 12, ControlColors::secondary(), devicePixelRatioF()));
        QLabel *title = passThroughLabel(m_where);
        title->setObjectName(QStringLiteral("drawer.recentsTitle"));
        title->setText(recentsText());
        title->setFont(drawerFont(this, 13, QFont::DemiBold));
        where->addWidget(title);
        where->addStretch();
    } else {
        mark->setPixmap(symbolPixmap(QStringLiteral("internaldrive"), 12, ControlColors::secondary(), devicePixelRatioF()));
        auto *crumbs = new QWidget(m_where);
        crumbs->setObjectName(QStringLiteral("drawer.crumbs"));
        auto *layout = new TrailingCrumbsLayout(crumbs);
        QLabel *ellipsis = passThroughLabel(crumbs);
        ellipsis->setText(QStringLiteral("…"));
        ellipsis->setFont(drawerFont(this, 12, QFont::DemiBold));
        QPalette palette = ellipsis->palette();
        palette.setColor(QPalette::WindowText, ControlColors::tertiary());
        ellipsis->setPalette(palette);
        TrailingCrumbsLayout::setRole(ellipsis, CrumbRole::Kind::ellipsis);
        layout->addWidget(ellipsis);
        const QList<QUrl> chain = DrawerTree::crumbs(*folder);
        const QPointer<DrawerService> service(&m_drawer);
        for (qsizetype i = 0; i < chain.size(); ++i) {
            if (i > 0) {
                QLabel *chevron = passThroughLabel(crumbs);
                chevron->setObjectName(QStringLiteral("drawer.crumbSeparator"));
                chevron->setContentsMargins(2, 0, 2, 0);
                chevron->setPixmap(symbolPixmap(QStringLiteral("chevron.right"), 8, ControlColors::tertiary(), devicePixelRatioF(), true));
                TrailingCrumbsLayout::setRole(chevron, CrumbRole::Kind::chevron);
                layout->addWidget(chevron);
            }
            const QUrl url = chain.at(i);
            const bool last = i == chain.size() - 1;
            auto *crumb = new DrawerCrumbButton(DrawerTree::displayName(url), last, crumbs);
            TrailingCrumbsLayout::setRole(crumb, CrumbRole::Kind::chip);
            if (last) {
                // The capsule's title opens the folder chooser, as its chevron does: the folder
                // shown is where it already is.
                connect(crumb, &QAbstractButton::clicked, m_chooser, &QAbstractButton::click);
            } else {
                connect(crumb, &QAbstractButton::clicked, this, [service, url] {
                    if (service)
                        service->showFolder(url);
                });
            }
            layout->addWidget(crumb);
            m_crumbs.append(crumb);
        }
        where->addWidget(crumbs, 1);
    }
    m_row->insertWidget(0, m_where, 1);
}

} // namespace wf

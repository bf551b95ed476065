#include "window/widgets/EmptyTrashButton.h"

#include "browser/BrowserState.h"
#include "operations/TrashEmptying.h"
#include "ui/AnyInsettableShape.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr int kSpacing = 6;

} // namespace

EmptyTrashButton::EmptyTrashButton(BrowserState *state, bool narrow, int height, QWidget *parent)
    : QAbstractButton(parent)
    , m_state(state)
    , m_narrow(narrow)
    , m_height(height)
{
    setObjectName(QStringLiteral("emptyTrashButton"));
    //: Folder header button in the Trash
    setText(tr("Empty Trash"));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(controlFont(height < 30 ? 12 : 13, QFont::DemiBold));
    connect(this, &QAbstractButton::clicked, this, &EmptyTrashButton::emptyTrash);
    if (state) {
        for (auto signal : {&BrowserState::itemsChanged, &BrowserState::searchQueryChanged,
                            &BrowserState::kindFilterChanged, &BrowserState::mailFilterChanged,
                            &BrowserState::isSearchingChanged})
            connect(state, signal, this, &EmptyTrashButton::followListing);
    }
    followListing();
}

void EmptyTrashButton::setNarrow(bool narrow)
{
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    updateGeometry();
    update();
}

void EmptyTrashButton::followListing()
{
    setEnabled(m_state && !m_state->filteredItems().isEmpty());
    update();
}

int EmptyTrashButton::symbolSize() const
{
    return m_height < 30 ? 11 : 12;
}

QSize EmptyTrashButton::sizeHint() const
{
    int width = symbolSize() + 2; // the bold symbol's box
    if (!m_narrow)
        width += kSpacing + fontMetrics().horizontalAdvance(text());
    return {width + 2 * padding(), m_height};
}

bool EmptyTrashButton::hitButton(const QPoint &pos) const
{
    return AnyInsettableShape::capsule().path(QRectF(rect())).contains(pos);
}

void EmptyTrashButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Alt is read from the click itself: the flow starts later, when the key may be up.
    m_altHeld = event->modifiers().testFlag(Qt::AltModifier);
    QAbstractButton::mouseReleaseEvent(event);
    m_altHeld = false;
}

void EmptyTrashButton::keyPressEvent(QKeyEvent *event)
{
    m_altHeld = false;
    QAbstractButton::keyPressEvent(event);
}

void EmptyTrashButton::emptyTrash()
{
    const bool askFirst = !m_altHeld;
    // The click returns at once; the flow runs to its end even when the button goes.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [askFirst, pane = m_state] { wf::emptyTrash(askFirst, pane); },
        Qt::QueuedConnection);
}

void EmptyTrashButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
    const QRectF capsule(0, 0, width(), m_height);
    painter.fillPath(AnyInsettableShape::capsule().path(capsule), ControlColors::systemRed());

    const int symbol = symbolSize() + 2;
    const int textWidth = m_narrow ? 0 : fontMetrics().horizontalAdvance(text());
    const int labelWidth = symbol + (m_narrow ? 0 : kSpacing + textWidth);
    int x = (width() - labelWidth) / 2;
    const QPixmap glyph = symbolPixmap(QStringLiteral("trash"), symbol, Qt::white, devicePixelRatioF());
    painter.drawPixmap(QRect(x, (m_height - symbol) / 2, symbol, symbol), glyph);
    if (m_narrow)
        return;
    x += symbol + kSpacing;
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(QRect(x, 0, textWidth + 1, m_height), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace wf

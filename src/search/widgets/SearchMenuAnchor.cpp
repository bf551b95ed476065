#include "search/widgets/SearchMenuAnchor.h"

#include "browser/BrowserState.h"
#include "search/SearchMenuModel.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr int kPadding = 4;

/// The painted rows of the drop-down.
class SearchMenuList : public QWidget
{
public:
    explicit SearchMenuList(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("searchMenuList"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    QList<SearchMenuModel::Row> rows;
    QString highlight;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(ControlColors::controlBorder(), 1));
        painter.setBrush(ControlColors::solidFill());
        painter.drawRoundedRect(bounds, 10, 10);
        painter.setFont(controlFont(12.5));
        int y = kPadding;
        for (const SearchMenuModel::Row &row : rows) {
            const QRect line(kPadding, y, width() - 2 * kPadding, SearchMenuAnchor::rowHeight);
            const bool highlighted = !highlight.isEmpty() && row.id == highlight;
            if (highlighted) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(ControlColors::selection());
                painter.drawRoundedRect(line, 6, 6);
            }
            painter.setPen(highlighted ? ControlColors::onAccent() : ControlColors::primary());
            painter.drawText(line.adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft,
                             painter.fontMetrics().elidedText(row.title, Qt::ElideRight, line.width() - 20));
            y += SearchMenuAnchor::rowHeight;
        }
    }
};

} // namespace

SearchMenuAnchor::SearchMenuAnchor(SearchMenuModel *menu, BrowserState *state, QWidget *field)
    : QObject(field)
    , m_menu(menu)
    , m_state(state)
    , m_field(field)
{
    field->installEventFilter(this);
}

SearchMenuAnchor::~SearchMenuAnchor()
{
    delete m_list.data();
}

bool SearchMenuAnchor::isOpen() const
{
    return m_menu && m_menu->isOpen() && !(m_state && m_state->showSearchOptions());
}

QWidget *SearchMenuAnchor::list() const
{
    return m_list && m_list->isVisible() ? m_list.data() : nullptr;
}

void SearchMenuAnchor::refresh()
{
    const QList<SearchMenuModel::Row> rows = isOpen() && m_state ? m_menu->rows(*m_state) : QList<SearchMenuModel::Row>{};
    if (rows.isEmpty() || !m_field || !m_field->isVisible()) {
        if (m_list)
            m_list->hide();
        return;
    }
    QWidget *window = m_field->window();
    if (window == m_field.data())
        return; // a field on its own has nothing to float in
    if (!m_list || m_list->parentWidget() != window) {
        delete m_list.data();
        m_list = new SearchMenuList(window);
    }
    auto *list = static_cast<SearchMenuList *>(m_list.data());
    list->rows = rows;
    list->highlight = m_menu->highlight();
    place();
    list->show();
    list->raise();
    list->update();
}

void SearchMenuAnchor::place()
{
    if (!m_list || !m_field)
        return;
    const auto *list = static_cast<SearchMenuList *>(m_list.data());
    const QPoint below = m_field->mapTo(m_list->parentWidget(), QPoint(0, m_field->height() + 4));
    m_list->setGeometry(below.x(), below.y(), m_field->width(), int(list->rows.size()) * rowHeight + 2 * kPadding);
}

bool SearchMenuAnchor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            place();
            break;
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            refresh();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace wf

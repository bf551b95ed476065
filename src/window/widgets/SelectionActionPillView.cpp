#include "window/widgets/SelectionActionPillView.h"

#include "ui/widgets/Divider.h"
#include "window/widgets/SelectionPillButton.h"

#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QTableView>

#include <algorithm>
#include <string_view>

namespace wf {

namespace {

/// The pill as a tool bar of its buttons, whose parent is the interface that lists it: its
/// view's own, or above a table, the list's.
class PillAccessible : public QAccessibleWidget
{
public:
    explicit PillAccessible(SelectionActionPillView *pill)
        : QAccessibleWidget(pill, QAccessible::ToolBar)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        //: The selection pill as assistive tools read it
        return kind == QAccessible::Name ? SelectionActionPillView::tr("Selection actions") : QAccessibleWidget::text(kind);
    }

    QAccessibleInterface *parent() const override
    {
        // A table's interface lists its cells, not its child widgets: the list above it lists
        // the pill.
        QWidget *view = widget()->parentWidget();
        if (qobject_cast<QTableView *>(view) && view->parentWidget())
            view = view->parentWidget();
        return view ? QAccessible::queryAccessibleInterface(view) : nullptr;
    }
};

QAccessibleInterface *pillAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(SelectionActionPillView::staticMetaObject.className()))
        return new PillAccessible(static_cast<SelectionActionPillView *>(object));
    return nullptr;
}

} // namespace

QList<SelectionActionPillView *> SelectionActionPillView::shownOver(const QWidget *view)
{
    QList<SelectionActionPillView *> shown;
    if (!view)
        return shown;
    for (SelectionActionPillView *pill : view->findChildren<SelectionActionPillView *>(Qt::FindDirectChildrenOnly)) {
        if (pill->isVisible())
            shown.append(pill);
    }
    return shown;
}

SelectionActionPillView::SelectionActionPillView(const SelectionActionPill &pill, QWidget *parent)
    : GlassCapsule(parent)
    , m_pill(pill)
{
    static const bool accessible = [] {
        QAccessible::installFactory(pillAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    static_assert(kButtonSize == SelectionPillButton::kSize);
    static_assert(std::string_view(kInvokedName) == std::string_view(SelectionPillButton::kInvokedName));
    setObjectName(QStringLiteral("selectionActionPill"));
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (qsizetype i = 0; i < m_pill.actions.size(); ++i) {
        if (dividerBefore(i)) {
            auto *divider = new Divider(Qt::Vertical, this);
            divider->setFixedSize(1, kDividerHeight);
            m_dividers.append(divider);
        }
        m_buttons.append(new SelectionPillButton(m_pill.actions.at(i), this));
    }
    layoutButtons();
}

bool SelectionActionPillView::dividerBefore(qsizetype index) const
{
    return index > 0 && m_pill.actions.at(index).role == SelectionPillAction::Role::destructive;
}

void SelectionActionPillView::refreshEnabled()
{
    for (QAbstractButton *button : std::as_const(m_buttons)) {
        if (auto *pillButton = qobject_cast<SelectionPillButton *>(button))
            pillButton->refreshEnabled();
    }
}

QSize SelectionActionPillView::sizeHint() const
{
    const int count = int(m_pill.actions.size());
    int width = 0;
    if (count > 0) {
        const int dividers = int(m_dividers.size());
        width = count * m_buttonSize + dividers * (1 + 2 * kDividerMargin) + (count + dividers - 1) * kSpacing;
    }
    return {width + 2 * m_paddingX, m_buttonSize + 2 * m_paddingY};
}

void SelectionActionPillView::fitHeight(int height)
{
    constexpr int kFull = kButtonSize + 2 * kPaddingY;
    constexpr int kTightPadding = 1;
    const bool full = height >= kFull;
    const int button = full ? kButtonSize : std::max(12, height - 2 * kTightPadding);
    const int paddingY = full ? kPaddingY : kTightPadding;
    // The sides narrow with the buttons, so the capsule keeps its proportions.
    const int paddingX = full ? kPaddingX : std::max(2, kPaddingX * button / kButtonSize);
    if (button == m_buttonSize && paddingY == m_paddingY && paddingX == m_paddingX)
        return;
    m_buttonSize = button;
    m_paddingY = paddingY;
    m_paddingX = paddingX;
    layoutButtons();
    updateGeometry();
}

void SelectionActionPillView::layoutButtons()
{
    int x = m_paddingX;
    qsizetype divider = 0;
    const int dividerHeight = std::min(kDividerHeight, m_buttonSize);
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        if (dividerBefore(i)) {
            Divider *line = m_dividers.at(divider++);
            line->setFixedSize(1, dividerHeight);
            line->move(x + kDividerMargin, m_paddingY + (m_buttonSize - dividerHeight) / 2);
            x += 1 + 2 * kDividerMargin + kSpacing;
        }
        m_buttons.at(i)->setGeometry(x, m_paddingY, m_buttonSize, m_buttonSize);
        x += m_buttonSize + kSpacing;
    }
    resize(sizeHint());
}

} // namespace wf

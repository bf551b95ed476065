#include "ui/widgets/ListItemAccessibility.h"

#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QWidget>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QPersistentModelIndex>
#include <QtGui/QFocusEvent>
#include <QtCore/QHash>
#include <QtGui/QAccessible>
#include <QtWidgets/QAccessibleWidget>

namespace wf {

namespace {

using SelectedTest = bool (*)(const QWidget *);

QHash<QString, SelectedTest> &listItemClasses()
{
    static QHash<QString, SelectedTest> classes;
    return classes;
}

class ListItemAccessible : public QAccessibleWidget
{
public:
    ListItemAccessible(QWidget *widget, SelectedTest isSelected)
        : QAccessibleWidget(widget, QAccessible::ListItem)
        , m_isSelected(isSelected)
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = m_isSelected(widget());
        return state;
    }

private:
    SelectedTest m_isSelected;
};

QAccessibleInterface *listItemFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const auto found = listItemClasses().constFind(className);
    if (found == listItemClasses().cend())
        return nullptr;
    return new ListItemAccessible(static_cast<QWidget *>(object), *found);
}

} // namespace

void installListItemAccessibility(const char *className, SelectedTest isSelected)
{
    static const bool installed = [] {
        QAccessible::installFactory(listItemFactory);
        return true;
    }();
    Q_UNUSED(installed);
    listItemClasses().insert(QString::fromLatin1(className), isSelected);
}

namespace {

class CurrentRowKeeper : public QObject
{
public:
    explicit CurrentRowKeeper(QAbstractItemView *view)
        : QObject(view)
        , m_view(view)
    {
        view->installEventFilter(this);
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
            // A row made current from elsewhere (a search, a click on a page's link) while
            // the keyboard is away waits for the keyboard.
            if (current.isValid() && !m_view->hasFocus() && !m_keepsForPopup) {
                m_remembered = current;
                m_view->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
            }
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_view || !m_view->selectionModel())
            return QObject::eventFilter(watched, event);
        QItemSelectionModel *selection = m_view->selectionModel();
        if (event->type() == QEvent::FocusOut) {
            m_keepsForPopup = static_cast<QFocusEvent *>(event)->reason() == Qt::PopupFocusReason;
            if (!m_keepsForPopup && selection->currentIndex().isValid()) {
                m_remembered = selection->currentIndex();
                selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
            }
        } else if (event->type() == QEvent::FocusIn) {
            m_keepsForPopup = false;
            if (!selection->currentIndex().isValid() && m_remembered.isValid())
                selection->setCurrentIndex(m_remembered, QItemSelectionModel::NoUpdate);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView *m_view;
    QPersistentModelIndex m_remembered;
    bool m_keepsForPopup = false;
};

} // namespace

void keepCurrentRowWhileFocused(QAbstractItemView *view)
{
    new CurrentRowKeeper(view);
}

} // namespace wf

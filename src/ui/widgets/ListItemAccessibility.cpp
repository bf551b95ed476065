#include "ui/widgets/ListItemAccessibility.h"

#include <QtWidgets/QWidget>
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

} // namespace wf

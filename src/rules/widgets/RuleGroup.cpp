/*
 * Gives a plain widget the accessible role of a group, through a factory installed with the first
 * one made.
 */
#include "rules/widgets/RuleGroup.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QAccessibleWidget>

namespace wf {

namespace {

QAccessibleInterface *groupAccessible(const QString &key, QObject *object)
{
    // The key is a class name with its namespace; null leaves other classes to Qt's next factory.
    if (key != QLatin1String("wf::RuleGroup"))
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Grouping);
}

} // namespace

RuleGroup::RuleGroup(const QString &name, QWidget *parent)
    : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(groupAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setAccessibleName(name);
}

} // namespace wf

#pragma once

#include <QtWidgets/QWidget>

namespace wf {

/// A block of the rules views that screen readers read as one group, named by its accessible
/// name (a pass sheet's section, a history record). It draws nothing itself. GUI thread.
class RuleGroup : public QWidget
{
    Q_OBJECT
public:
    explicit RuleGroup(const QString &name, QWidget *parent = nullptr);
};

} // namespace wf

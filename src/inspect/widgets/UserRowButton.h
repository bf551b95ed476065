#pragma once

#include <QtWidgets/QToolButton>

namespace wf {

/// One person offered by Add person: "person.crop.circle" and the account name, the whole row
/// a flat button. GUI thread.
class UserRowButton : public QToolButton
{
    Q_OBJECT
public:
    explicit UserRowButton(const QString &name, QWidget *parent = nullptr);

    QString name() const { return m_name; }

private:
    QString m_name;
};

} // namespace wf

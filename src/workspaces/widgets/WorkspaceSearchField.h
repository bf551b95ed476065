#pragma once

#include <QtWidgets/QWidget>

class QLineEdit;

namespace wf {

/// A search field of the workspace sheets: a capsule 28 high in the text colour at 6 %, the
/// magnifying glass, then a frameless field of `pixels` px on it. GUI thread.
class WorkspaceSearchField : public QWidget
{
    Q_OBJECT
public:
    WorkspaceSearchField(double pixels, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLineEdit *m_field;
};

} // namespace wf

#pragma once

#include <QtWidgets/QWidget>

class QLabel;
class QPushButton;

namespace wf {

class PillStyleButton;
class ServerSheetModel;
class SmallSpinner;

/// The server sheet's footer: a leading item ("Copy detail" after a failure, "Forget server"
/// for a saved one, "Save without connecting" when adding, or the default port in use), a
/// space, then the phase's buttons. Idle: the failure's suggestion, Test (editing), Cancel and
/// the primary, the default button; connecting: Cancel and a disabled "Connecting…"; trust:
/// Cancel and "Trust and connect", red for a changed key, the default only for an unchanged one.
/// No button is auto-default. GUI thread.
class ServerSheetFooter : public QWidget
{
    Q_OBJECT
public:
    ServerSheetFooter(ServerSheetModel &model, QWidget *parent = nullptr);

    /// What Escape presses in the present phase.
    QPushButton *cancelButton() const;

    void refresh();

Q_SIGNALS:
    /// Cancel while idle: the sheet closes.
    void dismissed();
    /// Forget server was pressed: the sheet asks first.
    void forgetRequested();

private:
    ServerSheetModel &m_model;
    PillStyleButton *m_copy;
    PillStyleButton *m_forget;
    PillStyleButton *m_saveOnly;
    QLabel *m_portNote;
    PillStyleButton *m_suggestion;
    PillStyleButton *m_test;
    PillStyleButton *m_cancel;
    PillStyleButton *m_primary;
    PillStyleButton *m_connecting;
    SmallSpinner *m_spinner;
    PillStyleButton *m_trust;
};

} // namespace wf

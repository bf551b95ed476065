#pragma once

#include <QtWidgets/QWidget>

namespace wf {

class WorkspaceSymbolView;
class WorkspaceText;

/// A short warning beside a row: its symbol (11 px, warning colour) and text (11.5 px medium,
/// secondary colour) 4 apart, on one line. GUI thread.
class WarningLabel : public QWidget
{
    Q_OBJECT
public:
    explicit WarningLabel(const QString &text, const QString &symbol = QStringLiteral("exclamationmark.triangle.fill"),
                          QWidget *parent = nullptr);

    QString text() const;
    WorkspaceSymbolView *symbolView() const { return m_symbol; }

private:
    WorkspaceSymbolView *m_symbol;
    WorkspaceText *m_text;
};

} // namespace wf

#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace wf {

/// A Get Info row: the title in the secondary colour, a flexible space, then the value on one
/// line; at least 38 px high, 12 px system font. GUI thread.
class PropertiesRow : public QWidget
{
    Q_OBJECT
public:
    /// A row whose value is a text.
    PropertiesRow(const QString &title, const QString &value, QWidget *parent = nullptr);
    /// A row whose value is a widget (owned).
    PropertiesRow(const QString &title, QWidget *value, QWidget *parent = nullptr);

    QString title() const;
    /// The value's text when it is a text; empty otherwise.
    QString valueText() const;
    void setValueText(const QString &text);
    void setValueToolTip(const QString &tip);
    QWidget *valueWidget() const { return m_value; }

private:
    void build(const QString &title, QWidget *value);

    QLabel *m_title = nullptr;
    QWidget *m_value = nullptr;
};

} // namespace wf

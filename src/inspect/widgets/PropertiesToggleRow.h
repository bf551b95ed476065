#pragma once

#include <QtWidgets/QWidget>

class QCheckBox;
class QLabel;

namespace wf {

/// A Get Info switch row: the title (12 medium) over an optional caption (10.5, secondary),
/// then the switch. At least 38 px high; padded 4 px above and below only with a caption.
/// GUI thread.
class PropertiesToggleRow : public QWidget
{
    Q_OBJECT
public:
    PropertiesToggleRow(const QString &title, const QString &caption, QWidget *parent = nullptr);

    QCheckBox *toggle() const { return m_switch; }
    QString caption() const;
    void setCaption(const QString &caption);
    int verticalPadding() const;

private:
    QLabel *m_caption;
    QCheckBox *m_switch;
};

} // namespace wf

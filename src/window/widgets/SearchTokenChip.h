#pragma once

#include <QtWidgets/QWidget>

namespace wf {

/// One filter of the search pill as a capsule chip: its title when it has one, its value in
/// semibold, and an "xmark" that removes it. The chip is one element for assistive tools, a
/// button named "{title} {value}" whose one action, Remove, removes it: it draws its parts
/// itself rather than holding child widgets. GUI thread.
class SearchTokenChip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int chipHeight = 24;

    SearchTokenChip(const QString &title, const QString &value, QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    const QString &value() const { return m_value; }
    /// Where the remove button takes clicks, in the chip's coordinates.
    QRect removeRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void removeRequested();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QFont titleFont() const;
    QFont valueFont() const;

    QString m_title;
    QString m_value;
    bool m_pressingRemove = false;
};

} // namespace wf

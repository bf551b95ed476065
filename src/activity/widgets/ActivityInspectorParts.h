#pragma once

#include "activity/widgets/ActivityTextLabel.h"
#include "ui/widgets/RoundedFill.h"

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace wf {

// The small widgets the activity inspector and its lists are made of. GUI thread.

/// A symbol drawn centred in a fixed box, optionally on a rounded fill. Keeps its symbol's
/// name and colour, which tests read.
class ActivitySymbolView : public QWidget
{
    Q_OBJECT
public:
    ActivitySymbolView(QString symbol, int points, QColor color, QSize box, QWidget *parent = nullptr);
    /// A rounded rectangle (radius < half the side) or circle behind the symbol.
    void setFill(QColor fill, qreal radius);

    const QString &symbol() const { return m_symbol; }
    const QColor &color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_points;
    QColor m_color;
    std::optional<QColor> m_fill;
    qreal m_radius = 0;
};

/// A name that can be selected with the pointer. It shows `shown` (the stored name made
/// safe) but a copy gives `stored`, the name as it is on disk: the two have the same length
/// whenever making it safe replaced characters one for one, and a selection is copied from
/// the stored text at the same place; otherwise the whole stored name is copied.
class ActivitySelectableName : public QLabel
{
    Q_OBJECT
public:
    ActivitySelectableName(QString stored, const QString &shown, QWidget *parent = nullptr);

    const QString &stored() const { return m_stored; }
    /// What a copy of the present selection puts on the clipboard.
    QString copiedText() const;
    /// Puts copiedText() on the clipboard.
    void copySelection() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QString m_stored;
};

/// The rounded card of a section: the text colour at 4.5 % behind a column of content inset
/// 12 px at the sides and 4 px at the top and bottom.
class ActivityInspectorCard : public RoundedFill
{
    Q_OBJECT
public:
    explicit ActivityInspectorCard(QWidget *parent = nullptr);
    QVBoxLayout *column() const { return m_column; }

private:
    QVBoxLayout *m_column;
};

/// A section of the inspector: its title line (the title, then `trailing` at the end when
/// given) over its card, 4 px apart. The section takes `objectName`.
class ActivityInspectorSection : public QWidget
{
    Q_OBJECT
public:
    ActivityInspectorSection(const QString &title, const QString &objectName, QWidget *parent = nullptr);

    ActivityInspectorCard *card() const { return m_card; }
    /// A plain button in the accent colour at the end of the title line.
    QAbstractButton *addTitleButton(const QString &title, const QString &objectName);

private:
    QWidget *m_titleLine;
    ActivityInspectorCard *m_card;
};

/// `text` as it wraps in `width` on at most `lines` lines: a break inside a word too long for a
/// line marked with a zero-width space, the last line ending in an ellipsis when text is left.
QString activityWrappedText(const QString &text, const QFont &font, int width, int lines);
/// A QLabel of plain text that wraps, cut to `lines` lines of `width` when it is longer.
QLabel *activityWrappedLabel(const QString &text, const QFont &font, const QColor &color, int width, int lines, QWidget *parent);

} // namespace wf

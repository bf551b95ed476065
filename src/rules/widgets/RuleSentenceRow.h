#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace wf {

class FlowLayout;

/// A labelled row of a rule being built: the word ("If", "Then") in 13 secondary, right-aligned
/// in 62 px so that stacked rows line up, then the chips flowing with 8 px between them and
/// between lines. Screen readers read the row as a grouping named by its word, and each chip
/// with the word as its description. GUI thread.
class RuleSentenceRow : public QWidget
{
    Q_OBJECT
public:
    RuleSentenceRow(const QString &word, Qt::Alignment alignment, QWidget *parent = nullptr);

    QString word() const { return m_word; }
    /// Puts `chip` at `index` (at the end when -1), in reading and tab order.
    void insertChip(QWidget *chip, int index = -1);
    FlowLayout *flow() const { return m_flow; }
    /// For a row whose content is a column of lines, its word at the top: the word stands
    /// level with `line`, the column's first.
    void levelWordWith(const QWidget *line);

private:
    QString m_word;
    QLabel *m_label;
    FlowLayout *m_flow;
};

} // namespace wf

#pragma once

#include <QtWidgets/QScrollArea>

class QHBoxLayout;

namespace wf {

/// A row of start cards, 10 px apart, that scrolls sideways without bars and is as tall as its
/// cards: the start page's volumes and servers. GUI thread.
class StartCardRow : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int kSpacing = 10;

    explicit StartCardRow(QWidget *parent = nullptr);

protected:
    /// Removes every card; each goes later, since its own click may have led here.
    void clearCards();
    /// Appends a card (the row takes it).
    void addCard(QWidget *card);
    /// Fits the row to its cards after a change.
    void finishCards();
    QWidget *row() const { return m_row; }

private:
    QWidget *m_row;
    QHBoxLayout *m_layout;
};

} // namespace wf

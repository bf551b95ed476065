#pragma once

#include "search/SearchOptions.h"

#include <QtWidgets/QAbstractButton>

namespace wf {

/// A tile of the Filters panel's Kind grid: the kind's symbol over its title, which takes two
/// lines only when it holds a space and shrinks to 60 % before it is cut. It shows the selected
/// state the panel hands in (checked, for assistive tools) and calls its action when pressed.
/// GUI thread.
class KindTile : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int tileHeight = 57;

    explicit KindTile(SearchOptions::Kind kind, QWidget *parent = nullptr);

    SearchOptions::Kind kind() const { return m_kind; }
    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }
    bool isHovered() const { return m_hovered; }
    /// The symbol of a kind, as the tile and the search menu show it.
    static QString symbol(SearchOptions::Kind kind);
    /// The font size the title is drawn at in a tile `width` wide (10 px, or down to 6).
    qreal titlePixels() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void nextCheckState() override { }

private:
    SearchOptions::Kind m_kind;
    bool m_hovered = false;
};

} // namespace wf

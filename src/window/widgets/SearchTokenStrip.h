#pragma once

#include <QtWidgets/QScrollArea>

#include <functional>

class QHBoxLayout;

namespace wf {

class SearchTokenChip;

/// A row of search chips 4 px apart that scrolls sideways without scroll bars: at most the
/// chips' own width and never more than 250 px wide, kept scrolled to its end so that the last
/// chip stays in view while the first ones scroll off to the left. GUI thread.
class SearchTokenStrip : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int maximumStripWidth = 250;
    static constexpr int spacing = 4;

    struct Chip {
        QString title;
        QString value;
        std::function<void()> remove;
    };

    explicit SearchTokenStrip(QWidget *parent = nullptr);

    void setChips(const QList<Chip> &chips);
    QList<SearchTokenChip *> chips() const { return m_chips; }
    /// The chips' row width, the width the strip asks for up to the limit.
    int rowWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void scrollToEnd();

    QWidget *m_row;
    QHBoxLayout *m_layout;
    QList<SearchTokenChip *> m_chips;
};

} // namespace wf

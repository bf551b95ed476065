#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace wf {

class ResizeDragStrip;

/// The strip above a Miller column: a folder symbol in the accent colour, the folder's title
/// (cut in the middle) and the number of items shown, over a separator line. GUI thread.
class ColumnTitle : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 26;
    static constexpr int kPadding = 14;
    static constexpr int kSpacing = 6;
    static constexpr double kSymbolSize = 11;
    static constexpr double kTitleSize = 11.5;
    static constexpr double kCountSize = 11;

    explicit ColumnTitle(const QUrl &url = {}, int count = 0, QWidget *parent = nullptr);

    const QUrl &url() const { return m_url; }
    void setUrl(const QUrl &url);
    int count() const { return m_count; }
    void setCount(int count);

    /// The folder's title as the pane header names it.
    QString title() const;
    /// The count in the person's locale, digits grouped ("12,345" in English, "12.345" in
    /// German).
    static QString countText(int count);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QUrl m_url;
    int m_count = 0;
};

/// The separator at a column's trailing edge that resizes the column: a 1 px line with a
/// 10 px drag strip over it. A drag sets the width to the width at the drag's start plus the
/// pointer's travel, kept within [minimum, maximum]; since it is measured from the start, a
/// drag back past a bound moves nothing until the pointer returns to where the bound was
/// reached. The owner of the width decides what to keep. GUI thread.
class ColumnResizeHandle : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kStripWidth = 10;

    /// `width` reads the column's width, `setWidth` writes it.
    ColumnResizeHandle(std::function<double()> width, std::function<void(double)> setWidth, double minWidth,
                       double maxWidth, QWidget *parent = nullptr);

    double minWidth() const { return m_minWidth; }
    double maxWidth() const { return m_maxWidth; }
    /// The width when the current drag began; none while no drag runs.
    std::optional<double> dragStartWidth() const { return m_dragStartWidth; }
    ResizeDragStrip *strip() const { return m_strip; }

    /// The pointer has travelled `delta` since the drag's press.
    void dragChanged(double delta);
    void dragEnded();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::function<double()> m_width;
    std::function<void(double)> m_setWidth;
    double m_minWidth;
    double m_maxWidth;
    std::optional<double> m_dragStartWidth;
    ResizeDragStrip *m_strip = nullptr;
};

} // namespace wf

#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;

namespace wf {

class BrowserState;
class PlainTextButton;

/// One line under the Trash note: how much space the Trash takes ("Trash is using 2 GB. Empty
/// it to get that space back.", or its first sentence alone where the whole does not fit), a
/// small bar of the home folder's volume (used space, the Trash in orange, what is free) and
/// the link "See what's using space", which takes the pane to Free Up Space, left out where
/// even the first sentence would not fit beside it. The text is never cut. It reads DiskSpaceService and never asks for a measurement: its hosts (the
/// pane header, the chips bar) decide when the Trash is measured, so that one change of the
/// Trash starts one measurement.
///
/// Its row is there only while the Trash is known to hold a byte or more: it fades in (0.2 s)
/// when it does and out again when it no longer does. The bar is left out when the capacity is
/// unknown or the strip is `narrow`, as its host says. GUI thread.
class TrashSpaceStrip : public QWidget
{
    Q_OBJECT
public:
    /// The bar's size, in device-independent pixels.
    static constexpr int kBarWidth = 130;
    static constexpr int kBarHeight = 6;

    explicit TrashSpaceStrip(BrowserState *state, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state; }
    void setState(BrowserState *state);
    bool narrow() const { return m_narrow; }
    void setNarrow(bool narrow);

    /// Whether the row is meant to be seen (the Trash holds a byte or more): the end of the
    /// fade in or out that may still run.
    bool showsRow() const { return m_showsRow; }
    /// Ends a running fade at once.
    void finishFade();

    /// The widths of the bar's three segments (used space that is not Trash, the Trash, the
    /// rest) for a bar `width` wide, with 1 px between them: total = max(capacity, 1), rest =
    /// max(total − available − trash, 0); the Trash at least 2 px. Pure.
    struct Segments {
        double used = 0;
        double trash = 0;
        double free = 0;
    };
    static Segments segments(double width, qint64 total, qint64 available, qint64 trash);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyValues();
    /// Shows the longest sentence that fits whole beside the bar and the link: the whole line,
    /// else "Trash is using 2 GB.", else that without the link.
    void fitText();

    QPointer<BrowserState> m_state;
    bool m_narrow = false;
    bool m_showsRow = false;
    QWidget *m_row = nullptr;
    QWidget *m_bar = nullptr;
    QLabel *m_text = nullptr;
    QString m_size; ///< the Trash's size as the line says it; empty until known
    PlainTextButton *m_link = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QPropertyAnimation *m_fade = nullptr;
};

} // namespace wf

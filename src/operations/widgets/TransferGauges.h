#pragma once

#include "operations/FileTransferRecords.h"

#include <QtGui/QColor>
#include "ui/widgets/RoundButton.h"
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace wf {

// The small progress shapes of the transfer island and its rows. GUI thread.

/// A painted arc, 16 px, turning once a second while shown: the small indeterminate spinner.
/// It draws in the secondary text colour unless its owner gives it a colour of its own.
class SmallSpinner : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 16;

    explicit SmallSpinner(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {kSize, kSize}; }
    /// The colour to draw in, asked at every paint so that it follows a change of theme (on a
    /// filled button: the button's text colour); empty for the secondary text colour.
    void setColor(std::function<QColor()> color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_turn;
    double m_angle = 0;
    std::function<QColor()> m_color;
};

/// A row's progress bar: full width, 3 px high under a 3 px gap. The fill is never narrower
/// than 3 px, tinted with the accent while running and the secondary colour while paused;
/// changes of progress slide linearly over 0.25 s.
class ProgressTrack : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressTrack(QWidget *parent = nullptr);

    /// Σdone / Σtotal capped at 1; 0 without a byte total.
    static double progressOf(const FileTransferOperation &operation);

    void setProgress(double progress);
    double progress() const { return m_target; }
    void setPaused(bool paused);
    /// The width the fill has once the animation settles.
    double fillWidth() const;

    QSize sizeHint() const override { return {100, 6}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_slide;
    double m_target = 0;
    double m_shown = 0;
    bool m_paused = false;
};

/// The island's 28 px progress ring: a faint track of `tint`, an arc from the top clockwise to
/// the progress, and a symbol in the middle; indeterminate, only a small spinner.
class TransferRing : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 28;

    TransferRing(const QString &symbol, const QColor &tint, QWidget *parent = nullptr);

    void setProgress(double progress);
    double progress() const { return m_target; }
    void setIndeterminate(bool indeterminate);
    bool isIndeterminate() const { return m_indeterminate; }
    void setTint(const QColor &tint);
    void setSymbol(const QString &symbol);

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QColor m_tint;
    QVariantAnimation *m_sweep;
    SmallSpinner *m_spinner;
    double m_target = 0;
    double m_shown = 0;
    bool m_indeterminate = false;
};

/// A 28 px round button of the island: a symbol in `tint` (or the text colour) on a faint
/// circle of the text colour, stronger while hovered. The circle is the hit area; `help` is
/// the tooltip and the accessible name.
class IslandCircleButton : public RoundButton
{
    Q_OBJECT
public:
    static constexpr int kSize = 28;

    IslandCircleButton(const QString &symbol, const QString &help, std::optional<QColor> tint = std::nullopt,
                       QWidget *parent = nullptr);

    /// The text colour of the theme in force (the system label colour under the system look).
    static QColor textColor();
    /// The circle's fill in the present state.
    QColor fillColor() const;
    QColor symbolColor() const;

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    std::optional<QColor> m_tint;
};

} // namespace wf

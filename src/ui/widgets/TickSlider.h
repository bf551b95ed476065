#pragma once

#include <QtWidgets/QWidget>

#include <functional>

class QSlider;

namespace wf {

/// A small horizontal slider with tick marks below that snaps its value to a step: the knob
/// jumps from mark to mark while dragged, and valueChanged() gives the snapped value each time
/// it differs from the value held. The double range is mapped onto kFineSteps integer steps of
/// the underlying QSlider. The range, the tick count and the accessible label are fixed at
/// creation. An arrow key moves the knob one mark, Page Up and Down two. Assistive tools see a
/// slider whose value is the snapped one, in words where the owner gives them. The filled part
/// of the bar takes the theme's accent, else the palette's highlight; disabled, the whole
/// slider is drawn faded. GUI thread.
class TickSlider : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFineSteps = 1000;

    TickSlider(double value, double lower, double upper, double step, const QString &label, int tickMarks,
               QWidget *parent = nullptr);

    double value() const { return m_value; }
    /// A change from the owner: the knob moves there; nothing is snapped.
    void setValue(double value);
    /// The words for a value, which assistive tools read as the slider's value ("100 MB");
    /// without it, the number.
    void setValueText(std::function<QString(double value)> text);
    QString valueText() const;

    double lower() const { return m_lower; }
    double upper() const { return m_upper; }
    double step() const { return m_step; }
    int tickMarks() const { return m_tickMarks; }
    QString label() const { return m_label; }
    QSlider *slider() const { return m_slider; }

    /// The value a knob at `value` snaps to: lower + step × the nearest whole number of steps
    /// (halves away from zero), kept within the range; the lower bound for a value that is not
    /// finite or a step of 0 or less. Pure.
    static double snapped(double value, double lower, double upper, double step);

Q_SIGNALS:
    void valueChanged(double value);

protected:
    void changeEvent(QEvent *event) override;

private:
    void showEnabled();
    void knobMoved(int position);
    void placeKnob();
    int positionFor(double value) const;
    double valueAt(int position) const;
    void announceValue();
    void takeAccent();

    QSlider *m_slider;
    double m_value;
    const double m_lower;
    const double m_upper;
    const double m_step;
    const QString m_label;
    const int m_tickMarks;
    std::function<QString(double)> m_valueText;
    bool m_placing = false;
};

} // namespace wf

#pragma once

#include <QtWidgets/QWidget>

namespace wf {

/// One key drawn as a small keycap inside running text: the text at 10 px medium on a
/// radius-4 cap of the text colour at 12 % with a thin border at 10 %. GUI thread.
class Keycap : public QWidget
{
    Q_OBJECT
public:
    explicit Keycap(QString text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

/// A sentence with two keycaps in it, laid out word by word so that it wraps only between
/// words and keycaps: "Press", [Backspace], "to leave it unassigned, or", [Esc], "to exit.".
/// Words are 11 px in the secondary colour, 4 px apart, 3 px between lines. GUI thread.
class KeycapHint : public QWidget
{
    Q_OBJECT
public:
    KeycapHint(const QString &prefix, const QString &keycap1, const QString &middle, const QString &keycap2,
               const QString &suffix, QWidget *parent = nullptr);

    /// The pieces in order: each word, and each keycap's text in brackets ("[Esc]").
    QStringList pieces() const;
};

} // namespace wf

#pragma once

#include "model/TagColor.h"
#include "platform/MimeApplications.h"
#include "views/GalleryInfoRules.h"

#include <QtCore/QSet>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QPushButton;

namespace wf {

/// Shared pieces of the gallery's info panel, in flat fills (no glass). GUI thread.

/// A section's title in capitals with, when both a text and an action are given, a trailing
/// button in the accent colour.
class SectionHeader : public QWidget
{
    Q_OBJECT
public:
    SectionHeader(const QString &title, const std::optional<QString> &trailing, std::function<void()> action,
                  QWidget *parent = nullptr);
    QString shownTitle() const;
    /// The trailing button; null without one.
    QPushButton *trailingButton() const { return m_button; }
    void setTrailing(const QString &text);

private:
    QLabel *m_title;
    QPushButton *m_button = nullptr;
};

/// Where an item comes from: a symbol and a label on a capsule of the kind's colour at 0.14.
class ProvenanceBadge : public QWidget
{
    Q_OBJECT
public:
    ProvenanceBadge(GalleryInfoRules::Provenance provenance, QWidget *parent = nullptr);
    const GalleryInfoRules::Provenance &provenance() const { return m_provenance; }
    QString symbol() const;
    QColor color() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    GalleryInfoRules::Provenance m_provenance;
};

/// A dot and a line or two of text on a faint rounded fill, the panel's whole width.
class SyncStrip : public QWidget
{
    Q_OBJECT
public:
    SyncStrip(const QColor &dot, const QString &text, QWidget *parent = nullptr);
    QColor dotColor() const { return m_dot; }
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_dot;
    QLabel *m_text;
};

/// A tag: its colour's dot (the secondary ink for a name that is no colour) and its name.
class TagPill : public QWidget
{
    Q_OBJECT
public:
    explicit TagPill(const QString &name, QWidget *parent = nullptr);
    QString name() const { return m_name; }
    /// The dot colour of a tag name: the colour whose English name equals it ignoring case.
    static QColor dotColor(const QString &name);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
};

/// The "Add" chip and its popup of seven colour swatches; a swatch click toggles its colour
/// and leaves the popup open.
class AddTagMenu : public QAbstractButton
{
    Q_OBJECT
public:
    AddTagMenu(QSet<TagColor> selected, std::function<void(TagColor)> onToggle, QWidget *parent = nullptr);
    ~AddTagMenu() override;

    /// The owner passes the colours in force after each change.
    void setSelected(const QSet<TagColor> &selected);
    const QSet<TagColor> &selected() const { return m_selected; }
    /// The popup while it shows, else null.
    QWidget *popup() const;
    /// The swatch of a colour in the popup (null while it is closed).
    QAbstractButton *swatch(TagColor color) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openPopup();

    QSet<TagColor> m_selected;
    std::function<void(TagColor)> m_onToggle;
    class Popup;
    Popup *m_popup = nullptr;
};

/// Label and value rows on a faint rounded fill, divided by lines inset 12; a long value takes
/// two lines and the row grows.
class GroupedRows : public QWidget
{
    Q_OBJECT
public:
    using Row = std::pair<QString, QString>;
    explicit GroupedRows(const QList<Row> &rows, QWidget *parent = nullptr);
    const QList<Row> &rows() const { return m_rows; }
    int dividerCount() const;
    /// The label showing a row's value.
    QLabel *valueLabel(int row) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Row> m_rows;
    QList<QLabel *> m_values;
};

/// An application that opens the item: its icon and name, then "Default" or a chevron.
class AppRow : public QAbstractButton
{
    Q_OBJECT
public:
    AppRow(const platform::DesktopApplication &app, bool isDefault, std::function<void()> action, QWidget *parent = nullptr);
    const platform::DesktopApplication &app() const { return m_app; }
    bool isDefault() const { return m_default; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    platform::DesktopApplication m_app;
    bool m_default;
    bool m_hovered = false;
    QIcon m_icon;
};

} // namespace wf

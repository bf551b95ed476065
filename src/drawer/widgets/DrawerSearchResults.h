#pragma once

#include "drawer/widgets/DrawerRows.h"
#include "ui/widgets/FloatingSurface.h"

class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace wf {

class DrawerService;
class HuggingScroll;

/// The Drawer's search field: "magnifyingglass", a borderless 14 px field with the placeholder
/// "Search" (its accessible name too), and while it holds text a "xmark.circle.fill" button
/// that empties it; 44 px high on a capsule surface. Its owner binds the text. GUI thread.
class DrawerSearchField : public SolidSurface
{
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit DrawerSearchField(QWidget *parent = nullptr);

    QString text() const;
    /// Puts text in without signalling textChanged() when it is already there.
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return m_field; }
    QToolButton *clearButton() const { return m_clear; }

Q_SIGNALS:
    /// The person changed the text (typing, or the clear button).
    void textChanged(const QString &text);

private:
    QLineEdit *m_field;
    QToolButton *m_clear;
};

/// The search's results on a radius-24 card, as tall as they are: the "hourglass" note while
/// the index is getting ready (above any results), the "No files with that name." note when
/// nothing was found, then the "Files" and "Folders" sections, each only when not empty. Each
/// row marks the query in the name and says where the item lies; striping restarts in each
/// section. A click highlights the row and opens it; the highlight is kept in view. GUI thread.
class DrawerResultsModule : public SolidSurface
{
    Q_OBJECT
public:
    explicit DrawerResultsModule(DrawerService &drawer, QWidget *parent = nullptr);

    QList<DrawerFileRow *> rows() const { return m_rows; }
    HuggingScroll *scroll() const { return m_scroll; }
    /// The notes' and headers' texts, top to bottom (tests).
    QStringList captions() const;

    static QString preparingText();
    static QString nothingFoundText();

private:
    void rebuild();
    void followHighlight();

    DrawerService &m_drawer;
    QWidget *m_content;
    QVBoxLayout *m_stack;
    HuggingScroll *m_scroll;
    QList<QWidget *> m_parts;
    QList<DrawerFileRow *> m_rows;
};

} // namespace wf

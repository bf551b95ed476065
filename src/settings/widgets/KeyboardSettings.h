#pragma once

#include "settings/CommandID.h"
#include "settings/KeyboardShortcutBinding.h"

#include <QtCore/QSet>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace wf {

class FunctionKeyRow;
class KeyboardGroupCard;
class PillStyleButton;
class SettingsPageHeader;
class SettingsToggle;
class ShortcutRow;
class SymbolButton;

/// A starting point of the Keyboard settings: a card with a title and a subtitle, checked
/// while the shortcuts are in its state; a click runs its action. GUI thread.
class StartingPointCard : public QAbstractButton
{
    Q_OBJECT
public:
    StartingPointCard(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override { } // the store decides, not the click
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString m_title;
    QString m_subtitle;
    bool m_hovered = false;
    bool m_keyboardFocus = false;
};

/// The Keyboard page of the settings: every command that works here, in its group, with its
/// shortcut; the two starting points ("Standard", "My Way"); the search by title or by a
/// pressed chord; and the function keys. Every change goes to ShortcutSettings; each saved
/// change rebuilds the cards (rows come back idle) while the search, the pressed chord and the
/// collapsed groups stay. The starting points and "Reset Function Keys" ask first when they
/// would throw changes away. GUI thread only.
class KeyboardSettings : public QWidget
{
    Q_OBJECT
public:
    explicit KeyboardSettings(QWidget *parent = nullptr);
    ~KeyboardSettings() override;

    // The page's state, for tests and the rows.
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    std::optional<KeyboardShortcutBinding> pressedFilter() const { return m_pressed; }
    bool isFiltering() const { return !m_query.isEmpty() || m_pressed; }
    /// Whether the press-a-shortcut search waits for a chord.
    bool isArmed() const;
    void arm();
    void clearSearch();
    void toggleGroup(const QString &id);
    QSet<QString> collapsed() const { return m_collapsed; }

    /// Whether `command` matches the search (every command while not filtering).
    bool matches(CommandID command) const;

    SettingsPageHeader *header() const { return m_header; }
    QLineEdit *searchField() const { return m_field; }
    /// The keyboard button, or the clear button while filtering.
    SymbolButton *searchButton() const { return m_searchButton; }
    StartingPointCard *standardCard() const { return m_standard; }
    StartingPointCard *myWayCard() const { return m_myWay; }
    QList<KeyboardGroupCard *> groupCards() const { return m_cards; }
    KeyboardGroupCard *groupCard(const QString &id) const;
    ShortcutRow *row(CommandID command) const;
    QLabel *noMatch() const { return m_noMatch; }
    QWidget *functionKeySection() const { return m_functionKeys; }
    SettingsToggle *functionKeysToggle() const { return m_functionToggle; }
    QList<FunctionKeyRow *> functionKeyRows() const { return m_functionRows; }
    PillStyleButton *resetFunctionKeysButton() const { return m_resetFunctionKeys; }

    /// The special keys that get a row, in order: F3, F5, F6, F7, F8, Tab.
    static QList<KeyboardShortcutBinding::SpecialKey> functionKeys();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *makeSearchField();
    void rebuild();
    void scheduleRebuild();
    void showSearchState();
    void searchKeyPressed(QKeyEvent &event);
    void useStandard();
    void useMyWay();
    void resetFunctionKeys();

    QString m_query;
    std::optional<KeyboardShortcutBinding> m_pressed;
    QSet<QString> m_collapsed;
    QObject *m_searchCapture; ///< owns the press-a-shortcut search's capture
    bool m_rebuildScheduled = false;

    SettingsPageHeader *m_header = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_pressedLabel = nullptr;
    SymbolButton *m_searchButton = nullptr;
    QWidget *m_starting = nullptr;
    StartingPointCard *m_standard = nullptr;
    StartingPointCard *m_myWay = nullptr;
    QVBoxLayout *m_content = nullptr;
    QWidget *m_cardsHolder = nullptr;
    QList<KeyboardGroupCard *> m_cards;
    QLabel *m_noMatch = nullptr;
    QWidget *m_functionKeys = nullptr;
    SettingsToggle *m_functionToggle = nullptr;
    QList<FunctionKeyRow *> m_functionRows;
    PillStyleButton *m_resetFunctionKeys = nullptr;
};

} // namespace wf

#pragma once

#include "terminal/TerminalBuffer.h"
#include "terminal/VTParser.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/qnamespace.h>

#include <functional>
#include <optional>
#include <vector>

namespace wf {

class TerminalCharacterWidths;

/// The screen model of one built-in terminal: a compact VT100/xterm subset carried out on two
/// screens, the primary one with scrollback and the alternate one of full-screen programs.
/// Bytes go in through feed(); the view reads the screens, the modes and `revision`, which
/// rises once per fed chunk (after the whole chunk is applied) and once per effective resize.
/// Every field with a change signal emits it only when its value really changed.
///
/// Answers for the shell (status reports, device attributes), the bell and the shell's
/// working-directory reports go to the three callbacks its session sets; they are called
/// synchronously from inside feed(). Only a report naming this computer (no host,
/// "localhost" or this host's name) counts: a remote shell's folder is not one here.
///
/// GUI thread only.
class TerminalEmulator : public QObject, private VTPerformer
{
    Q_OBJECT
    Q_PROPERTY(int cols READ cols NOTIFY colsChanged)
    Q_PROPERTY(int rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(qint64 revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(bool usingAlternate READ usingAlternate NOTIFY usingAlternateChanged)
    Q_PROPERTY(bool cursorVisible READ cursorVisible NOTIFY cursorVisibleChanged)
    Q_PROPERTY(bool applicationCursorKeys READ applicationCursorKeys NOTIFY applicationCursorKeysChanged)
    Q_PROPERTY(bool applicationKeypad READ applicationKeypad NOTIFY applicationKeypadChanged)
    Q_PROPERTY(bool bracketedPaste READ bracketedPaste NOTIFY bracketedPasteChanged)
    Q_PROPERTY(bool autowrap READ autowrap NOTIFY autowrapChanged)
    Q_PROPERTY(bool originMode READ originMode NOTIFY originModeChanged)
    Q_PROPERTY(bool insertMode READ insertMode NOTIFY insertModeChanged)
    Q_PROPERTY(bool pendingZWJ READ pendingZWJ NOTIFY pendingZWJChanged)
public:
    /// One key press as the view reads it from a QKeyEvent.
    struct KeyInput {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };

    /// A terminal of `cols` × `rows` (each at least 1) whose primary screen keeps at most
    /// `scrollback` lines. The parser's performer is set last, once everything else exists.
    TerminalEmulator(int cols, int rows, int scrollback, QObject *parent = nullptr);
    ~TerminalEmulator() override;

    /// Parses and applies a chunk of the shell's output, then raises `revision` once. An empty
    /// chunk changes nothing.
    void feed(QByteArrayView bytes);
    /// Resizes both screens (no reflow; the primary screen's top lines go to its scrollback
    /// when it gets shorter) and puts back the default tab stops. The current size changes
    /// nothing.
    void resize(int cols, int rows);

    /// The bytes a key press sends to the shell, xterm style, or none. Ctrl is the terminal's
    /// Control key and Alt its Option key (a Meta prefix when `optionAsMeta`); Meta (Super)
    /// is not looked at. Pure.
    static std::optional<QByteArray> keyBytes(const KeyInput &input, bool applicationCursorKeys,
                                              bool optionAsMeta);
    /// The control byte of a key's unshifted character, or none.
    static std::optional<quint8> controlByte(char32_t scalar);

    std::function<void(const QByteArray &)> onResponse;
    std::function<void()> onBell;
    std::function<void(const QUrl &)> onDirectoryChange;

    int cols() const { return m_cols; }
    int rows() const { return m_rows; }
    qint64 revision() const { return m_revision; }
    QString title() const { return m_title; }
    /// The working directory last reported by the shell, a local file URL.
    std::optional<QUrl> reportedDirectory() const { return m_reportedDirectory; }

    const TerminalBuffer &primary() const { return m_primary; }
    const TerminalBuffer &alternate() const { return m_alternate; }
    /// The screen shown: the alternate one while `usingAlternate`.
    const TerminalBuffer &screen() const { return m_usingAlternate ? m_alternate : m_primary; }
    const VTParser &parser() const { return m_parser; }

    bool usingAlternate() const { return m_usingAlternate; }
    const TerminalPen &pen() const { return m_pen; }
    bool cursorVisible() const { return m_cursorVisible; }
    bool applicationCursorKeys() const { return m_applicationCursorKeys; }
    bool applicationKeypad() const { return m_applicationKeypad; }
    bool bracketedPaste() const { return m_bracketedPaste; }
    bool autowrap() const { return m_autowrap; }
    bool originMode() const { return m_originMode; }
    bool insertMode() const { return m_insertMode; }
    const TerminalBuffer::SavedCursor &savedForAlt() const { return m_savedForAlt; }
    const std::vector<bool> &tabStops() const { return m_tabStops; }
    bool pendingZWJ() const { return m_pendingZWJ; }
    /// The sets designated as G0 and G1 (ESC ( and ESC ) ), and whether G1 is shifted in.
    TerminalBuffer::CharacterSet g0() const { return m_g0; }
    TerminalBuffer::CharacterSet g1() const { return m_g1; }
    bool shiftedOut() const { return m_shiftedOut; }
    /// The character that the printable ASCII byte `byte` draws in `set`. Pure.
    static char32_t drawnIn(TerminalBuffer::CharacterSet set, quint8 byte);

    /// The stops every `cols` wide terminal starts with: every eighth column from column 8.
    static std::vector<bool> defaultTabStops(int cols);

Q_SIGNALS:
    void colsChanged();
    void rowsChanged();
    void revisionChanged();
    void titleChanged();
    void reportedDirectoryChanged();
    void usingAlternateChanged();
    void penChanged();
    void cursorVisibleChanged();
    void applicationCursorKeysChanged();
    void applicationKeypadChanged();
    void bracketedPasteChanged();
    void autowrapChanged();
    void originModeChanged();
    void insertModeChanged();
    void savedForAltChanged();
    void tabStopsChanged();
    void pendingZWJChanged();

private:
    void print(char32_t scalar) override;
    void printAscii(std::span<const quint8> run) override;
    void printText(std::span<const char32_t> run) override;
    std::size_t printUtf8(std::span<const quint8> bytes) override;
    void execute(quint8 byte) override;
    void escDispatch(quint8 final, std::span<const quint8> intermediates) override;
    void csiDispatch(quint8 final, std::span<const qint64> params,
                     std::span<const quint8> intermediates,
                     std::optional<quint8> privateMarker) override;
    void oscDispatch(std::span<const quint8> body) override;

    TerminalBuffer &current() { return m_usingAlternate ? m_alternate : m_primary; }
    TerminalBuffer::SavedCursor snapshot() const;
    void restore(const TerminalBuffer::SavedCursor &saved);
    /// Text (mapped already) through the screen's writeText(), the join carried along.
    void writeText(std::span<const char32_t> run);
    /// The table the set in use draws printable ASCII with; none for plain ASCII.
    const char32_t *activeMap() const;
    void selectGraphicRendition(std::span<const qint64> params);
    void setDecModes(std::span<const qint64> params, bool on);
    void switchScreen(bool alternate, bool clear, bool saveCursor);
    void clearAlternate();
    void cursorPosition(int row, int col);
    void setScrollRegion(std::span<const qint64> params);
    void nextTabStop();
    void previousTabStop();
    void resetCharacterSets();
    void fullReset();
    void softReset();
    void screenAlignment();
    void reportDirectory(const QString &text);
    void respond(const QByteArray &answer);

    void setPen(const TerminalPen &pen);
    void setTabStops(std::vector<bool> stops);
    void setSavedForAlt(const TerminalBuffer::SavedCursor &saved);
    void setUsingAlternate(bool on);
    void setCursorVisible(bool on);
    void setApplicationCursorKeys(bool on);
    void setApplicationKeypad(bool on);
    void setBracketedPaste(bool on);
    void setAutowrap(bool on);
    void setOriginMode(bool on);
    void setInsertMode(bool on);
    void setPendingZWJ(bool on);
    void setTitle(const QString &title);

    int m_cols;
    int m_rows;
    qint64 m_revision = 0;
    QString m_title;
    std::optional<QUrl> m_reportedDirectory;
    TerminalBuffer m_primary;
    TerminalBuffer m_alternate;
    bool m_usingAlternate = false;
    TerminalPen m_pen;
    VTParser m_parser;
    bool m_cursorVisible = true;
    bool m_applicationCursorKeys = false;
    bool m_applicationKeypad = false;
    bool m_bracketedPaste = false;
    bool m_autowrap = true;
    bool m_originMode = false;
    bool m_insertMode = false;
    TerminalBuffer::SavedCursor m_savedForAlt;
    std::vector<bool> m_tabStops;
    bool m_pendingZWJ = false;
    TerminalBuffer::CharacterSet m_g0 = TerminalBuffer::CharacterSet::ascii;
    TerminalBuffer::CharacterSet m_g1 = TerminalBuffer::CharacterSet::ascii;
    bool m_shiftedOut = false;
    /// The shared width table, looked up at the first text that needs it (it is built on
    /// the pool meanwhile).
    const TerminalCharacterWidths *m_widths = nullptr;
};

} // namespace wf

#pragma once

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace wf::platform {

/// What a chooser asks: folders (one or several; new ones may be made), one existing file, or a
/// place to save a file.
struct FileChooserOptions {
    enum class Mode { folder, file, saveLocation };
    Mode mode = Mode::folder;
    QString title;
    QString message;                ///< shown where the dialog has room; the title when it has none
    QString acceptLabel;            ///< the confirm button ("Copy Here"); empty: the dialog's own
    std::optional<QUrl> directory;  ///< where it opens
    QString suggestedName;          ///< saving: the name offered
    QString nameFilter;             ///< saving, a file: "PDF documents (*.pdf)"
    bool canCreateFolders = true;   ///< folders: the dialog may make new ones
    bool multiple = false;          ///< folders, files: more than one may be chosen
    bool showsHiddenFiles = false;  ///< entries whose names begin with "." are listed too
    /// The window the chooser is modal to (a QWidget held as QObject, so that this layer needs no
    /// widgets); none means the application's active window.
    QPointer<QObject> window;
};

/// Asks the person for folders, a file or a place to save, and hands back what they chose.
///
/// The UI installs the presenter (a window-modal file dialog opened without blocking); tests
/// install an answerer, which answers at once and sees every question. GUI thread; the answer
/// always comes later than the call, and a cancel is no URL.
class FileChooser
{
public:
    /// Hands what was chosen back; empty for a cancel.
    using Reply = std::function<void(const QList<QUrl> &)>;
    using Presenter = std::function<void(const FileChooserOptions &, Reply)>;
    using Answerer = std::function<QList<QUrl>(const FileChooserOptions &)>;

    static FileChooser &shared();

    void setPresenter(Presenter presenter);
    /// Answers every question with what `answerer` returns (tests). Empty removes it.
    void setTestAnswerer(Answerer answerer);

    /// One folder, or nothing when the person cancelled (or nothing can ask).
    QFuture<std::optional<QUrl>> chooseFolder(FileChooserOptions options);
    /// The folders chosen, in the dialog's order; empty when the person cancelled.
    QFuture<QList<QUrl>> chooseFolders(FileChooserOptions options);
    /// One existing file, or nothing when the person cancelled.
    QFuture<std::optional<QUrl>> chooseFile(FileChooserOptions options);
    /// Several existing files (files only), in the dialog's order; empty when the person
    /// cancelled.
    QFuture<QList<QUrl>> chooseFiles(FileChooserOptions options);
    /// A file to write, or nothing when the person cancelled.
    QFuture<std::optional<QUrl>> chooseSaveLocation(FileChooserOptions options);

    /// Every question asked since the last clearRequests() (tests).
    const QList<FileChooserOptions> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

private:
    QFuture<QList<QUrl>> ask(const FileChooserOptions &options);
    QFuture<std::optional<QUrl>> askForOne(const FileChooserOptions &options);

    Presenter m_presenter;
    Answerer m_answerer;
    QList<FileChooserOptions> m_requests;
};

} // namespace wf::platform

#pragma once

#include <QtCore/QFuture>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace wf::platform {

/// What a chooser asks: a folder (folders only, new ones may be made) or a place to save a file.
struct FileChooserOptions {
    enum class Mode { folder, saveLocation };
    Mode mode = Mode::folder;
    QString title;
    QString acceptLabel;            ///< the confirm button ("Copy Here")
    std::optional<QUrl> directory;  ///< where it opens
    QString suggestedName;          ///< saving: the name offered
    QString nameFilter;             ///< saving: "PDF documents (*.pdf)"
    /// The window the chooser is modal to (a QWidget held as QObject, so that this layer needs no
    /// widgets); none means application-modal.
    QPointer<QObject> window;
};

/// Asks the person for a folder or for a place to save, and hands back what they chose.
///
/// The UI installs the presenter (Qt's own window-modal file dialog, the same on every desktop and
/// offscreen); tests install an answerer, which answers at once and sees every question. GUI
/// thread; the answer always comes later than the call.
class FileChooser
{
public:
    using Reply = std::function<void(std::optional<QUrl>)>;
    using Presenter = std::function<void(const FileChooserOptions &, Reply)>;
    using Answerer = std::function<std::optional<QUrl>(const FileChooserOptions &)>;

    static FileChooser &shared();

    void setPresenter(Presenter presenter);
    /// Answers every question with what `answerer` returns (tests). Empty removes it.
    void setTestAnswerer(Answerer answerer);

    /// A folder, or nothing when the person cancelled (or nothing can ask).
    QFuture<std::optional<QUrl>> chooseFolder(FileChooserOptions options);
    /// A file to write, or nothing when the person cancelled.
    QFuture<std::optional<QUrl>> chooseSaveLocation(FileChooserOptions options);

private:
    QFuture<std::optional<QUrl>> ask(const FileChooserOptions &options);

    Presenter m_presenter;
    Answerer m_answerer;
};

} // namespace wf::platform

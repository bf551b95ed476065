#pragma once

#include "operations/FileTransferRecords.h"
#include "ui/widgets/FloatingSurface.h"

#include <QtCore/QPointer>

#include <optional>

class QCheckBox;
class QFontMetricsF;

namespace wf {

class DialogKeySensor;
class FileTransferService;

/// The island's question when a transfer meets an item of the same name: what collides,
/// where the existing item lies, what it is and when it changed; Skip, Keep Both, Replace and,
/// for folders, Merge (object names "skip", "keepBoth", "replace", "merge"), and a checkbox
/// ("applyToRemaining") when more collisions follow. Each button, Escape (Skip) and Return (the
/// button drawn as the default) answer `service` with the checkbox's value; the card never
/// cancels. Shown, it takes the focus on its default button, Tab walks its buttons and the
/// checkbox, and assistive tools read it as an alert. GUI thread.
class TransferConflictCard : public GlassPanel
{
    Q_OBJECT
public:
    TransferConflictCard(const TransferConflict &conflict, FileTransferService &service, QWidget *parent = nullptr);
    ~TransferConflictCard() override;

    /// A detail line in three parts: the words before the location, the location, and what
    /// follows it (the item's parts, after middle dots).
    struct DetailLine {
        QString lead;
        QString location;
        QString trail;
        QString text() const { return lead + location + trail; }
    };
    /// "in Location · Folder" or "in Location · 2 MB · 14/03/2026": the parts that are known.
    /// "Existing in Location · …" instead when the incoming item is known.
    static DetailLine detailLine(const TransferConflict &conflict);
    static QString detailText(const TransferConflict &conflict);
    /// "Incoming from Location · 3 KB · 12/03/2026", the parts that are known; none (an empty
    /// text) when the question names no incoming item.
    static std::optional<DetailLine> incomingLine(const TransferConflict &conflict);
    static QString incomingText(const TransferConflict &conflict);
    /// The line as it fits `width`: whole; else the location cut at its beginning (whole
    /// folders first, "… › Fixture folder") between the words and parts around it, while a few
    /// of its characters stay; else cut at its end. GUI thread (fonts).
    static QString fitted(const DetailLine &line, const QFontMetricsF &metrics, double width);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void answer(int choice);

    FileTransferService &m_service;
    QPointer<QWidget> m_firstFocus;
    bool m_announced = false;
    QCheckBox *m_applyToRemaining = nullptr;
    DialogKeySensor *m_keys;
};

} // namespace wf

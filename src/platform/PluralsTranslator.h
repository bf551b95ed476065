#pragma once

// English with a count: the texts are written in the plural ("%n items"), and without a
// translation Qt only puts the number in, so one would read "1 items". The English file
// (translations/wrenfold_en.ts, built into ":/i18n/wrenfold_en.qm") gives each counted text its
// singular; this translator serves it.

#include <QtCore/QTranslator>

class QCoreApplication;

namespace wf::platform {

/// Serves the English singular of a counted text, whatever context it is asked in: an English
/// singular depends on the words alone, and many texts are looked up through small local helpers
/// whose context a catalogue tool cannot see. Texts asked without a count are never answered,
/// so that they fall through to the next translator or stay as written. Any thread once loaded.
class PluralsTranslator : public QTranslator
{
    Q_OBJECT
public:
    /// The one context the English file keeps its texts in.
    static constexpr char kContext[] = "Wrenfold";

    explicit PluralsTranslator(QObject *parent = nullptr);

    /// Loads the English file from ":/i18n"; false when it is not built in.
    bool loadEnglish();

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
};

/// Installs the English singulars into `app`, before any other translator: a translator installed
/// later is asked first, so a language's own file still wins where it has the text. The
/// translator is owned by `app`; none when the file is not built in.
PluralsTranslator *installEnglishPlurals(QCoreApplication *app);

} // namespace wf::platform

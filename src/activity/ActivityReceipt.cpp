/*
 * Turns a receipt into a JSON object and back. Both methods list the keys by hand, so a new field
 * needs a line in each.
 */
#include "activity/ActivityReceipt.h"

#include "model/ExactJson.h"

namespace wf {

void ActivityReceipt::writeJson(ExactJsonWriter &writer) const
{
    writer.beginObject();
    writer.put("source", source)
        .put("files", files)
        .put("verified", verified)
        .put("alreadyThere", alreadyThere)
        .put("destinations", destinations)
        .put("missing", missing)
        .put("checksum", checksum)
        .put("safeToFormat", safeToFormat)
        .put("started", started)
        .put("finished", finished);
    writer.endObject();
}

Decoded<ActivityReceipt> ActivityReceipt::readJson(const ExactJsonValue &json, const QStringList &path)
{
    // The reader works through the fields in turn, and the filled receipt is handed over only
    // through finish(), which yields either it or the decoding error.
    ExactJsonObjectReader in(json, path);
    ActivityReceipt receipt;
    in.required("source", receipt.source);
    in.required("files", receipt.files);
    in.required("verified", receipt.verified);
    in.required("alreadyThere", receipt.alreadyThere);
    in.required("destinations", receipt.destinations);
    in.required("missing", receipt.missing);
    // Optional because absence has a meaning: without safeToFormat the receipt counts as an
    // import.
    in.optional("checksum", receipt.checksum);
    in.optional("safeToFormat", receipt.safeToFormat);
    in.required("started", receipt.started);
    in.required("finished", receipt.finished);
    return in.finish(std::move(receipt));
}

} // namespace wf

/*
 * Registers the thumbnail command. It reads the image file, finds the record by its ID, and sets
 * the image as that record's thumbnail through the thumbnail controller. It then prints the
 * thumbnail's local path taken from the record's photo URL.
 */
#include "ThumbnailCommands.h"

#include "CliLibrary.h"
#include "CliRecordList.h"
#include "core/Record.h"
#include "records/RecordThumbnailController.h"
#include "records/WorkingPicture.h"

namespace {

const QString kThumbnailUsage = QStringLiteral("thumbnail RECORD_ID IMAGE");

int runThumbnail(CliContext &ctx, const QStringList &args)
{
    if (args.size() != 2) {
        ctx.err << "Usage: stashly-cli [--library PATH] " << kThumbnailUsage << '\n';
        return 2;
    }
    // The picture is read before the library is touched: a bad one changes nothing.
    const ImageFileLoader::Result picture = WorkingPicture::readFile(args.at(1));
    if (picture.image.isNull()) {
        ctx.err << "No thumbnail was set: " << picture.error << '\n';
        return 1;
    }
    auto library = CliLibrary::open(ctx, CliLibrary::Access::Change);
    if (!library)
        return 1;
    Record *record = cliFindRecord(ctx, library->context(), args.first());
    if (!record)
        return 1;
    RecordThumbnailController thumbnails(&library->context(), library->packagePath());
    // The record goes in as a one-element list. On failure, the controller's problem text gives
    // the reason and the status is 1.
    if (!thumbnails.setThumbnailFromImage({ record }, picture.image)) {
        ctx.err << "No thumbnail was set: " << thumbnails.problem() << '\n';
        return 1;
    }
    // The path is read back from the record after the controller has set its photo.
    ctx.out << record->photoURL().toLocalFile() << '\n';
    return 0;
}

} // namespace

void addThumbnailCommands(CliRegistry &registry)
{
    registry.add({ QStringLiteral("thumbnail"), kThumbnailUsage,
                   QStringLiteral("set a record's picture from an image file (fitted within 512 x 512) and print "
                                  "the thumbnail's path"),
                   runThumbnail });
}

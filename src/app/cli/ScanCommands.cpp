/*
 * Provides two commands. lookup asks the lookup cascade about one barcode and prints the answer as
 * one compact JSON line. scan turns pictures of barcodes, a folder of frames or a typed code list
 * into new records. scan parses its arguments and reads every code before it opens the library for
 * change, so bad input never opens the library. Usage and input errors give status 2, library
 * failures give 1, and a code that got no answer gives 3.
 */
#include "ScanCommands.h"

#include "CliLibrary.h"
#include "base/ImageFileLoader.h"

#include "barcode/scanner/BarcodeText.h"
#include "barcode/scanner/CodeListReport.h"
#include "barcode/scanner/ImageSequenceSource.h"
#include "barcode/scanner/LookupCascade.h"
#include "barcode/scanner/LookupRecord.h"
#include "barcode/scanner/ScanPipeline.h"
#include "core/Record.h"
#include "records/RecordController.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kLookupUsage = QStringLiteral("lookup CODE [--provider NAME]");
const QString kScanUsage
    = QStringLiteral("scan (IMAGE... | --frames DIR | --codes TEXT) [--segment 0|1] [--no-lookup]");

// The lookup record as the command line shows it: every key, null when the
// service did not say.
QJsonObject lookupJson(const LookupCascade::Result &result, const QString &code)
{
    QJsonObject json;
    // Empty strings become JSON null instead of "", so every key is present in each answer and a
    // value the service did not give reads as null.
    json.insert(QStringLiteral("provider"), result.provider.isEmpty() ? QJsonValue() : QJsonValue(result.provider));
    const auto put = [&](const QString &name, const QString &key) {
        const QString value = result.record.value(key).toString();
        json.insert(name, value.isEmpty() ? QJsonValue() : QJsonValue(value));
    };
    put(QStringLiteral("title"), LookupRecord::title);
    put(QStringLiteral("category"), LookupRecord::category);
    put(QStringLiteral("model"), LookupRecord::model);
    put(QStringLiteral("brand"), LookupRecord::brand);
    put(QStringLiteral("listPrice"), LookupRecord::listPrice);
    put(QStringLiteral("imageURL"), LookupRecord::imagePath);
    // The barcode is the code that was asked about, whatever the service returned.
    json.insert(QStringLiteral("barcode"), code);
    return json;
}

void noteCheckDigit(CliContext &ctx, const QString &code)
{
    const QString note = BarcodeText::checkDigitNote(code);
    // The note goes to the error stream, so standard output keeps only the command's result lines.
    if (!note.isEmpty())
        ctx.err << note << '\n';
}

int runLookup(CliContext &ctx, const QStringList &args)
{
    QString code;
    QString provider;
    for (int i = 0; i < args.size(); ++i) {
        // If --provider is the last argument, it falls through to the next branch and counts as an
        // unknown option.
        if (args.at(i) == QLatin1String("--provider") && i + 1 < args.size()) {
            provider = args.at(++i);
        } else if (args.at(i).startsWith(QLatin1String("--")) || !code.isNull()) {
            ctx.err << "Usage: stashly-cli " << kLookupUsage << '\n';
            return 2;
        } else {
            code = args.at(i);
        }
    }
    if (code.isNull()) {
        ctx.err << "Usage: stashly-cli " << kLookupUsage << '\n';
        return 2;
    }
    if (!BarcodeText::validateUPC(code)) {
        ctx.err << "\"" << code << "\" is not a barcode: a code has 12 or 13 characters, the first 12 of them digits\n";
        return 2;
    }
    // An empty provider lets the cascade choose. A named provider must be one of providerNames,
    // and the same list is printed when it is not.
    if (!provider.isEmpty() && !LookupCascade::providerNames().contains(provider)) {
        ctx.err << "There is no lookup service \"" << provider << "\"; the services are "
                << LookupCascade::providerNames().join(QStringLiteral(", ")) << '\n';
        return 2;
    }
    noteCheckDigit(ctx, code);
    LookupCascade cascade(provider);
    const LookupCascade::Result result = cascade.lookup(code);
    for (const QString &skipped : result.skipped)
        ctx.err << "Not asked or no answer: " << skipped << '\n';
    ctx.out << QJsonDocument(lookupJson(result, code)).toJson(QJsonDocument::Compact) << '\n';
    // Any status other than Found gives 3, even though the JSON line has already been printed.
    return result.status == LookupCascade::Result::Status::Found ? 0 : 3;
}

// Parsed scan arguments. hasCodes is kept apart from codes, so an empty --codes "" still counts as
// the code-list source.
struct ScanOptions
{
    QStringList images;
    QString framesFolder;
    QString codes;
    bool hasCodes = false;
    int segment = 0;
    bool lookup = true;
};

std::optional<ScanOptions> parseScan(CliContext &ctx, const QStringList &args)
{
    ScanOptions o;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // An option with no value after it, or --segment with a value other than 0 or 1, falls
        // through to the "--" branch and is a usage error.
        if (a == QLatin1String("--frames") && i + 1 < args.size()) {
            o.framesFolder = args.at(++i);
        } else if (a == QLatin1String("--codes") && i + 1 < args.size()) {
            o.codes = args.at(++i);
            o.hasCodes = true;
        } else if (a == QLatin1String("--segment") && i + 1 < args.size()
                   && (args.at(i + 1) == QLatin1String("0") || args.at(i + 1) == QLatin1String("1"))) {
            o.segment = args.at(++i).toInt();
        } else if (a == QLatin1String("--no-lookup")) {
            o.lookup = false;
        } else if (a.startsWith(QLatin1String("--"))) {
            ctx.err << "Usage: stashly-cli [--library PATH] " << kScanUsage << '\n';
            return std::nullopt;
        } else {
            o.images << a;
        }
    }
    // Exactly one source is allowed. For example, "scan a.png --codes X" counts 2 and fails, and
    // "scan --no-lookup" counts 0 and fails.
    const int sources = int(!o.images.isEmpty()) + int(!o.framesFolder.isEmpty()) + int(o.hasCodes);
    if (sources != 1) {
        ctx.err << "Usage: stashly-cli [--library PATH] " << kScanUsage << '\n';
        return std::nullopt;
    }
    if (!o.framesFolder.isEmpty()) {
        if (!QFileInfo(o.framesFolder).isDir()) {
            ctx.err << "There is no folder \"" << o.framesFolder << "\"\n";
            return std::nullopt;
        }
        // The images list is empty at this point, because only one source passed the check. The
        // folder's files replace it.
        o.images = ImageSequenceSource::filesInFolder(o.framesFolder);
        if (o.images.isEmpty()) {
            ctx.err << "The folder \"" << o.framesFolder << "\" holds no pictures\n";
            return std::nullopt;
        }
    }
    return o;
}

// The codes the scanner's repeat rule reports over the pictures, in order.
std::optional<QStringList> codesOfFrames(CliContext &ctx, const ScanOptions &o)
{
    // Every picture is loaded before any is scanned, so one unreadable file stops the command
    // before the pipeline sees a frame.
    QList<QImage> frames;
    for (const QString &path : o.images) {
        const ImageFileLoader::Result loaded = ImageFileLoader::load(path);
        if (loaded.image.isNull()) {
            ctx.err << "Cannot read the image \"" << path << "\": " << loaded.error << '\n';
            return std::nullopt;
        }
        frames << loaded.image;
    }
    // One pipeline is fed every frame in turn, so whatever its repeat rule keeps is carried from
    // frame to frame. A frame adds a code only when processFrame returns one.
    ScanPipeline pipeline;
    pipeline.setSegment(o.segment);
    QStringList codes;
    for (const QImage &frame : frames)
        if (const std::optional<QString> code = pipeline.processFrame(frame))
            codes << *code;
    return codes;
}

int runScan(CliContext &ctx, const QStringList &args)
{
    const std::optional<ScanOptions> options = parseScan(ctx, args);
    if (!options)
        return 2;
    QStringList codes;
    int invalid = 0;
    if (options->hasCodes) {
        const CodeListReport::Split split = CodeListReport::split(options->codes);
        if (!split.isValid()) {
            ctx.err << "Barcode is invalid: '" << split.invalidFirstPiece << "' is not a barcode.\n";
            return 2;
        }
        // Pieces that fail validateUPC are counted instead of stopping the command. Empty pieces
        // are dropped without a count, and the count is reported after the records are made.
        for (const QString &piece : split.pieces) {
            if (BarcodeText::validateUPC(piece))
                codes << piece;
            else if (!piece.isEmpty())
                ++invalid;
        }
    } else {
        const std::optional<QStringList> read = codesOfFrames(ctx, *options);
        if (!read)
            return 2;
        codes = *read;
    }

    auto library = CliLibrary::open(ctx, CliLibrary::Access::Change);
    if (!library)
        return 1;
    RecordController controller(&library->context(), library->packagePath());
    LookupCascade cascade;
    QStringList failed;
    for (const QString &code : codes) {
        noteCheckDigit(ctx, code);
        QVariantMap record { { LookupRecord::barcode, code } };
        if (options->lookup) {
            const LookupCascade::Result result = cascade.lookup(code);
            // A code that no service knows is listed as failed and skipped. The other codes still
            // get records, and the command ends with 3.
            if (!LookupRecord::isFound(result.record)) {
                failed << code;
                ctx.err << code << ": no lookup service knows this code\n";
                continue;
            }
            record = result.record;
            // The scanned code overwrites any barcode the service returned.
            record.insert(LookupRecord::barcode, code);
        }
        Record *made = controller.handleNewRecordFromBarcode(record);
        // This returns at once, before the save below is reached.
        if (!made) {
            ctx.err << code << ": the record could not be made (see the log)\n";
            return 1;
        }
        ctx.out << made->recordIDText() << '\t' << code << '\n';
    }
    if (invalid > 0)
        ctx.err << invalid << " barcodes were invalid.\n";
    // The save runs even when some lookups failed. A failed save gives 1 in place of 3.
    if (!library->save(ctx))
        return 1;
    return failed.isEmpty() ? 0 : 3;
}

} // namespace

void addScanCommands(CliRegistry &registry)
{
    registry.add({ QStringLiteral("lookup"), kLookupUsage,
                   QStringLiteral("look a barcode up with the lookup services; JSON out, status 3 when unknown"),
                   runLookup });
    registry.add({ QStringLiteral("scan"), kScanUsage,
                   QStringLiteral("make records from pictures of barcodes (the scanner's repeat rule) or a code list"),
                   runScan });
}

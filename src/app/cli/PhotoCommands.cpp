/*
 * Implements the `photos` command group. runPhotos dispatches on the first word to sources,
 * albums, pictures or add, and each of these checks its remaining words with parse. All of them
 * except sources load one photo library through loadLibrary, taken from --source or else the first
 * one found under the home folder. pictures and add then resolve an album by its exact name or by
 * the "#N" number that albums prints. add makes one record per picture of the album through
 * RecordController and saves only when at least one record was made. Exit status is 0 on success,
 * 1 on a failed load, lookup or save, and 2 on bad usage.
 */
#include "PhotoCommands.h"

#include "CliLibrary.h"
#include "CliRecordList.h"
#include "core/Record.h"
#include "exchange/PhotoSourceFinder.h"
#include "records/RecordController.h"

#include <QDir>

namespace {

// Shared by the usage message and the registry entry, so both show the same syntax.
const QString kUsage = QStringLiteral(
    "photos sources | albums [--source PATH] | pictures ALBUM [--source PATH] | add ALBUM [--source PATH] "
    "[--category NAME]");

// Prints the usage line to the error stream and returns 2, the status every subcommand uses for
// bad words.
int usage(CliContext &ctx)
{
    ctx.err << "Usage: stashly-cli [--library PATH] " << kUsage << '\n';
    return 2;
}

// Keeps a name on one output line by turning tabs and newlines into spaces, so each tab-separated
// row of `photos albums` keeps exactly four cells; the text is taken by value, so replace works on
// the copy.
QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// The parsed words of one subcommand. hasCategory tells "--category" given with an empty value
// apart from no --category at all, and runAdd treats the two differently.
struct PhotoArgs
{
    QString album;
    QString source;
    QString category;
    bool hasCategory = false;
};

// The words after the subcommand: an album (when `withAlbum`) and the options.
std::optional<PhotoArgs> parse(const QStringList &words, bool withAlbum, bool withCategory)
{
    PhotoArgs args;
    // When no album is wanted, albumTaken starts true, so any bare word falls to the failure
    // branch and the final check passes.
    bool albumTaken = !withAlbum;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &word = words.at(i);
        // --source needs a following non-empty word. A trailing "--source", or one followed by "",
        // starts with "--", cannot be taken as the album, and so ends parsing with nullopt. A
        // repeated --source keeps the last value.
        if (word == QLatin1String("--source") && i + 1 < words.size() && !words.at(i + 1).isEmpty()) {
            args.source = words.at(++i);
        } else if (withCategory && word == QLatin1String("--category") && i + 1 < words.size()) {
            args.category = words.at(++i);
            args.hasCategory = true;
        } else if (!albumTaken && !word.startsWith(QLatin1String("--"))) {
            args.album = word;
            albumTaken = true;
        } else {
            return std::nullopt;
        }
    }
    // withAlbum was set but no bare word was seen, so the album is missing.
    if (!albumTaken)
        return std::nullopt;
    return args;
}

// The library a command reads, loaded: --source, else the first one found.
std::unique_ptr<PhotoLibrary> loadLibrary(CliContext &ctx, const QString &sourcePath)
{
    std::optional<PhotoSource> source;
    // An explicit path that is not a library prints the finder's reason. Without a path, only the
    // first library found under the home folder is used, which is also the first line of `photos
    // sources`.
    if (!sourcePath.isEmpty()) {
        QString why;
        source = PhotoSourceFinder::sourceAt(sourcePath, &why);
        if (!source) {
            ctx.err << why << '\n';
            return nullptr;
        }
    } else {
        const QList<PhotoSource> found = PhotoSourceFinder::findSources(QDir::homePath());
        if (found.isEmpty()) {
            ctx.err << "No photo library was found; name one with --source PATH\n";
            return nullptr;
        }
        source = found.first();
    }
    std::unique_ptr<PhotoLibrary> library = PhotoLibrary::make(source->type, source->path);
    // A failed load ends the command with the library's error. Problems reported after a
    // successful load are only printed and do not change the result.
    if (!library->loadPhotoData()) {
        ctx.err << library->error() << '\n';
        return nullptr;
    }
    for (const QString &problem : library->problems())
        ctx.err << problem << '\n';
    return library;
}

// The album named `album`, or numbered "#N" as `photos albums` lists them.
const PhotoAlbum *findAlbum(CliContext &ctx, const PhotoLibrary &library, const QString &album)
{
    // Collects the 1-based numbers of every album whose name equals the word exactly, matching the
    // numbering of `photos albums`.
    QList<int> named;
    for (int i = 0; i < library.albums().size(); ++i)
        if (library.albums().at(i).name == album)
            named.append(i + 1);
    // One exact match wins. Several matches are refused and listed by number so the user can
    // choose: two albums "Trip" at positions 2 and 5 print "#2, #5".
    if (named.size() == 1)
        return &library.albums().at(named.first() - 1);
    if (named.size() > 1) {
        QStringList numbers;
        for (int n : named)
            numbers << QStringLiteral("#%1").arg(n);
        ctx.err << named.size() << " albums are named \"" << album
                << "\"; name one by its number: " << numbers.join(QStringLiteral(", ")) << '\n';
        return nullptr;
    }
    // The word is read as "#N" only when no album has this exact name, so an album literally named
    // "#3" is found by its name first. "#" and "#x" fail toInt and leave number false. N must lie
    // in 1..count, so "#0" is refused.
    bool number = false;
    const int n = album.startsWith(QLatin1Char('#')) ? album.mid(1).toInt(&number) : 0;
    if (number && n >= 1 && n <= library.albums().size())
        return &library.albums().at(n - 1);
    ctx.err << "There is no album \"" << album << "\" in " << library.path() << "; see `photos albums`\n";
    return nullptr;
}

int runSources(CliContext &ctx, const QStringList &words)
{
    if (!words.isEmpty())
        return usage(ctx);
    // Prints each library found under the home folder as its type key and path, separated by a
    // tab. Finding none is reported on the error stream but still exits 0.
    const QList<PhotoSource> found = PhotoSourceFinder::findSources(QDir::homePath());
    for (const PhotoSource &source : found)
        ctx.out << PhotoLibrary::typeKey(source.type) << '\t' << source.path << '\n';
    if (found.isEmpty())
        ctx.err << "No photo library was found\n";
    return 0;
}

int runAlbums(CliContext &ctx, const QStringList &words)
{
    const std::optional<PhotoArgs> args = parse(words, false, false);
    if (!args)
        return usage(ctx);
    const std::unique_ptr<PhotoLibrary> library = loadLibrary(ctx, args->source);
    if (!library)
        return 1;
    // Numbers are 1-based and follow the library's album order, which is what findAlbum's "#N"
    // relies on. Each row holds the number, the kind key, the picture count and the name.
    int number = 0;
    for (const PhotoAlbum &album : library->albums())
        ctx.out << '#' << ++number << '\t' << PhotoLibrary::kindKey(album.kind) << '\t' << album.filePaths.size()
                << '\t' << oneLine(album.name) << '\n';
    return 0;
}

int runPictures(CliContext &ctx, const QStringList &words)
{
    const std::optional<PhotoArgs> args = parse(words, true, false);
    if (!args)
        return usage(ctx);
    const std::unique_ptr<PhotoLibrary> library = loadLibrary(ctx, args->source);
    if (!library)
        return 1;
    const PhotoAlbum *album = findAlbum(ctx, *library, args->album);
    if (!album)
        return 1;
    // One path per line, in the album's order.
    for (const QString &path : album->filePaths)
        ctx.out << path << '\n';
    return 0;
}

int runAdd(CliContext &ctx, const QStringList &words)
{
    const std::optional<PhotoArgs> args = parse(words, true, true);
    // A --category with an empty value is bad usage, not the same as giving no category.
    if (!args || (args->hasCategory && args->category.isEmpty()))
        return usage(ctx);
    // The photo library is read before the library is opened for writing.
    const std::unique_ptr<PhotoLibrary> photos = loadLibrary(ctx, args->source);
    if (!photos)
        return 1;
    const PhotoAlbum *album = findAlbum(ctx, *photos, args->album);
    if (!album)
        return 1;
    auto library = CliLibrary::open(ctx, CliLibrary::Access::Change);
    if (!library)
        return 1;
    ManagedObjectContext &context = library->context();
    const QString category = args->category;
    // An empty name and the unfiled category name pass without a lookup. Any other name must match
    // the categoryName of an existing Category; otherwise the known names are listed and the
    // status is 2.
    if (!category.isEmpty() && category != RecordController::unfiledCategoryName
        && cliObjectsNamed(context, QStringLiteral("Category"), QStringLiteral("categoryName"), category).isEmpty()) {
        ctx.err << "There is no category \"" << category << "\"; the categories are "
                << cliNamesOf(context, QStringLiteral("Category"), QStringLiteral("categoryName"))
                       .join(QStringLiteral(", "))
                << '\n';
        return 2;
    }
    // As a drop of the album's pictures on the category's row does it.
    RecordController controller(&context, library->packagePath());
    // With no category, the pictures go to the all-records row; otherwise the category name serves
    // as the row name.
    const QList<Record *> made = controller.makeNewRecordsFromFiles(
        { { QStringLiteral("source"), RecordController::SourceIPhoto },
          { QStringLiteral("filePathArray"), album->filePaths },
          { QStringLiteral("rowName"), category.isEmpty() ? RecordController::allRecordsRowName : category } });
    // The library is saved only when something was made. A failed save exits 1 before any recordID
    // is printed.
    if (!made.isEmpty() && !library->save(ctx))
        return 1;
    for (Record *record : made)
        ctx.out << record->recordIDText() << '\n';
    // Pictures that gave no record are counted as a difference. For example, 10 paths and 8
    // records give missed 2, which is reported, and the status is 1 even though the 8 records were
    // saved.
    const qsizetype missed = album->filePaths.size() - made.size();
    if (missed > 0)
        ctx.err << missed << " of " << album->filePaths.size()
                << " pictures gave no record: they could not be read (see the log)\n";
    return missed > 0 ? 1 : 0;
}

int runPhotos(CliContext &ctx, const QStringList &args)
{
    // args.value(0) is an empty string when no words are given, which matches no subcommand and
    // prints the usage.
    const QString sub = args.value(0);
    const QStringList rest = args.mid(1);
    if (sub == QLatin1String("sources"))
        return runSources(ctx, rest);
    if (sub == QLatin1String("albums"))
        return runAlbums(ctx, rest);
    if (sub == QLatin1String("pictures"))
        return runPictures(ctx, rest);
    if (sub == QLatin1String("add"))
        return runAdd(ctx, rest);
    return usage(ctx);
}

} // namespace

void addPhotoCommands(CliRegistry &registry)
{
    // Registers `photos` with the shared usage text and runPhotos as its handler.
    registry.add({ QStringLiteral("photos"), kUsage,
                   QStringLiteral("photo libraries (iPhoto, Photos, Shotwell, digiKam): the libraries found, their "
                                  "albums, an album's pictures (one path a line), and a record per picture of an "
                                  "album"),
                   runPhotos });
}

/*
 * Implements web-group, website and keep-page over the library's store. Groups and websites are
 * store objects found by name through fetchNamed, and a group's website relation ties the two.
 * Listing commands open the library for reading, and changing ones open it for change and save
 * before printing their result. keep-page loads the address in an unseen WebPage inside a nested
 * event loop and archives it into a folder of the package. It then either stops there for the
 * StashInbox or makes a record from the archive.
 */
#include "WebCommands.h"

#include "CliLibrary.h"

#include "base/Events.h"

#include "core/EntityNameChecker.h"
#include "core/Record.h"
#include "core/URLChecker.h"
#include "navigation/FileController.h"
#include "records/RecordController.h"
#include "store/ArrayController.h"
#include "store/ManagedObject.h"
#include "store/ManagedObjectContext.h"
#include "store/ToManySet.h"
#include "web/PageArchiver.h"
#include "web/QuickAddController.h"
#include "web/WebPage.h"
#include "web/WebProfile.h"

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

namespace {

const QString kWebGroupUsage = QStringLiteral("web-group list | add NAME [WEBSITE ...] | remove NAME");
const QString kWebsiteUsage = QStringLiteral("website list | add NAME URL [--referral URL]");
const QString kKeepPageUsage = QStringLiteral("keep-page URL [--category NAME | --inbox]");
// The wait for a page load is bounded at 60000 ms, one minute. When the time runs out, the page is
// treated as not loaded.
constexpr int kPageLoadMs = 60000;

// Prints the usage line and returns 2, the status for a usage error.
int usage(CliContext &ctx, const QString &text)
{
    ctx.err << "Usage: stashly-cli [--library PATH] " << text << '\n';
    return 2;
}

QList<ManagedObject *> fetchNamed(ManagedObjectContext &context, const QString &entity, const QString &key,
                                  const QString &name)
{
    // Returns every object of the entity whose key equals name. The callers use only the first
    // match.
    return context.executeFetchRequest(
        { entity, Predicate::fromFormat(QStringLiteral("%K == %@"), { key, name }), {}, 0 });
}

QString text(const ManagedObject *object, const char *key)
{
    return object->valueForKey(QString::fromLatin1(key)).toString();
}

int listGroups(CliContext &ctx)
{
    auto library = CliLibrary::open(ctx, CliLibrary::Access::Read);
    if (!library)
        return 1;
    for (ManagedObject *group : library->context().executeFetchRequest(
             { QStringLiteral("Group"), {}, { SortDescriptor(QStringLiteral("groupName")) }, 0 })) {
        QStringList sites;
        // The group's websites arrive as a list of object variants. Their names are sorted
        // case-insensitively and printed after a tab, joined by commas.
        for (const QVariant &site : group->valueForKey(QStringLiteral("website")).toList())
            sites << text(site.value<ManagedObject *>(), "websiteName");
        sites.sort(Qt::CaseInsensitive);
        ctx.out << text(group, "groupName") << '\t' << sites.join(QStringLiteral(", ")) << '\n';
    }
    return 0;
}

int addGroup(CliContext &ctx, const QStringList &args)
{
    if (args.isEmpty() || args.first().trimmed().isEmpty())
        return usage(ctx, kWebGroupUsage);
    auto library = CliLibrary::open(ctx, CliLibrary::Access::Change);
    if (!library)
        return 1;
    ManagedObjectContext &context = library->context();
    QList<ManagedObject *> sites;
    // Every website is found before anything is inserted, so one unknown name fails the command
    // without creating the group.
    for (const QString &name : args.mid(1)) {
        const QList<ManagedObject *> found
            = fetchNamed(context, QStringLiteral("Website"), QStringLiteral("websiteName"), name);
        if (found.isEmpty()) {
            ctx.err << "There is no website \"" << name << "\" (add it with: stashly-cli website add NAME URL)\n";
            return 1;
        }
        sites << found.first();
    }
    ArrayController groups(&context, QStringLiteral("Group"));
    // The group's name is the name checkName returns, checked against the existing groups. That
    // name is both stored and printed.
    const QString name = EntityNameChecker::checkName(args.first().trimmed(), groups, QStringLiteral("groupName"));
    ManagedObject *group = context.insertNewObject(QStringLiteral("Group"));
    group->setValue(QStringLiteral("groupName"), name);
    group->mutableSetValueForKey(QStringLiteral("website")).addObjects(sites);
    if (!library->save(ctx))
        return 1;
    ctx.out << name << '\n';
    return 0;
}

int removeGroup(CliContext &ctx, const QStringList &args)
{
    if (args.size() != 1)
        return usage(ctx, kWebGroupUsage);
    auto library = CliLibrary::open(ctx, CliLibrary::Access::Change);
    if (!library)
        return 1;
    const QList<ManagedObject *> found
        = fetchNamed(library->context(), QStringLiteral("Group"), QStringLiteral("groupName"), args.first());
    if (found.isEmpty()) {
        ctx.err << "There is no web group \"" << args.first() << "\"\n";
        return 1;
    }
    // Its websites stay: other groups may list them.
    library->context().deleteObject(found.first());
    // Only the first group with that name is deleted.
    return library->save(ctx) ? 0 : 1;
}

int runWebGroup(CliContext &ctx, const QStringList &args)
{
    const QString verb = args.value(0);
    // list takes nothing more, so "web-group list x" gets the usage line.
    if (verb == QLatin1String("list") && args.size() == 1)
        return listGroups(ctx);
    if (verb == QLatin1String("add"))
        return addGroup(ctx, args.mid(1));
    if (verb == QLatin1String("remove"))
        return removeGroup(ctx, args.mid(1));
    return usage(ctx, kWebGroupUsage);
}

int runWebsite(CliContext &ctx, const QStringList &args)
{
    const QString verb = args.value(0);
    if (verb == QLatin1String("list") && args.size() == 1) {
        auto library = CliLibrary::open(ctx, CliLibrary::Access::Read);
        if (!library)
            return 1;
        for (ManagedObject *site : library->context().executeFetchRequest(
                 { QStringLiteral("Website"), {}, { SortDescriptor(QStringLiteral("websiteName")) }, 0 }))
            ctx.out << text(site, "websiteName") << '\t' << text(site, "websiteURL") << '\t'
                    << text(site, "websiteReferralURL") << '\n';
        return 0;
    }
    // add takes NAME URL, or NAME URL --referral URL. Counting the verb, that is 3 or 5 arguments,
    // with --referral exactly in the fourth place.
    if (verb != QLatin1String("add") || (args.size() != 3 && args.size() != 5)
        || (args.size() == 5 && args.at(3) != QLatin1String("--referral")) || args.at(1).trimmed().isEmpty())
        return usage(ctx, kWebsiteUsage);
    QString problem;
    // Both addresses are checked before the library opens. An empty result means the check failed,
    // problem holds the reason, and the status is 2. The checked address is stored and printed,
    // not the typed one.
    const QString address = URLChecker::validateWebURLString(args.at(2), &problem);
    if (address.isEmpty()) {
        ctx.err << problem << '\n';
        return 2;
    }
    QString referral;
    if (args.size() == 5) {
        referral = URLChecker::validateWebURLString(args.at(4), &problem);
        if (referral.isEmpty()) {
            ctx.err << problem << '\n';
            return 2;
        }
    }
    auto library = CliLibrary::open(ctx, CliLibrary::Access::Change);
    if (!library)
        return 1;
    const QString name = args.at(1).trimmed();
    // Groups find their websites by name: a second one of a name would never be found.
    if (!fetchNamed(library->context(), QStringLiteral("Website"), QStringLiteral("websiteName"), name).isEmpty()) {
        ctx.err << "There is a website \"" << name << "\" already\n";
        return 1;
    }
    ManagedObject *site = library->context().insertNewObject(QStringLiteral("Website"));
    site->setValue(QStringLiteral("websiteName"), name);
    site->setValue(QStringLiteral("websiteURL"), address);
    // The referral key is set only when one was given.
    if (!referral.isEmpty())
        site->setValue(QStringLiteral("websiteReferralURL"), referral);
    if (!library->save(ctx))
        return 1;
    ctx.out << address << '\n';
    return 0;
}

// Loads the address in a page nobody sees and writes its archive into the
// folder; the archive's path, or empty after a message.
QString archivePage(CliContext &ctx, const QUrl &url, const QString &folder)
{
    WebPage page(WebProfile::shared(), nullptr);
    // One loop serves both waits: the page load and the archive callback.
    QEventLoop loop;
    bool loaded = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&](bool ok) {
        loaded = ok;
        loop.quit();
    });
    // If loadFinished never comes, the timer ends the wait and loaded stays false. Both the timer
    // and the connection use loop as their context.
    QTimer::singleShot(kPageLoadMs, &loop, &QEventLoop::quit);
    page.load(url);
    loop.exec();
    if (!loaded) {
        ctx.err << "The page " << url.toString() << " could not be loaded\n";
        return {};
    }
    QString path, error;
    bool done = false;
    PageArchiver::archive(&page, folder, [&](const QString &written, const QString &why) {
        path = written;
        error = why;
        done = true;
        loop.quit();
    });
    // The archiver may call back before archive returns, and done then keeps the code from waiting
    // on a loop that nothing would quit.
    if (!done)
        loop.exec();
    // An empty path marks failure, and the callback's reason is printed.
    if (path.isEmpty())
        ctx.err << "The page could not be kept: " << error << '\n';
    return path;
}

int runKeepPage(CliContext &ctx, const QStringList &args)
{
    // Only three forms are accepted: URL alone, URL --inbox, or URL --category NAME.
    const bool inbox = args.size() == 2 && args.at(1) == QLatin1String("--inbox");
    const bool category = args.size() == 3 && args.at(1) == QLatin1String("--category");
    if (args.isEmpty() || (args.size() > 1 && !inbox && !category))
        return usage(ctx, kKeepPageUsage);
    QString problem;
    const QString address = URLChecker::validateWebURLString(args.first(), &problem);
    if (address.isEmpty()) {
        ctx.err << problem << '\n';
        return 2;
    }
    // The command-line main makes a GUI application only when keep-page or report is among the
    // arguments. Without one, the page cannot be loaded.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        ctx.err << "keep-page needs the page engine, which this process did not start\n";
        return 1;
    }
    auto library = CliLibrary::open(ctx, CliLibrary::Access::Change);
    if (!library)
        return 1;
    const QUrl url(address);
    // With --inbox the archive goes to the package's StashInbox and its path is the result.
    // Otherwise it goes to Temp and the path is handed to the new record.
    const QString folder
        = QDir(library->packagePath()).filePath(inbox ? QStringLiteral("StashInbox") : QStringLiteral("Temp"));
    const QString path = archivePage(ctx, url, folder);
    if (path.isEmpty())
        return 1;
    if (inbox) {
        ctx.out << path << '\n';
        return 0;
    }
    // Without --category, the record goes into the unfiled category.
    const QString categoryName = category ? args.at(2) : RecordController::unfiledCategoryName;
    RecordController controller(&library->context(), library->packagePath());
    // Attaches the archive once the record is made, as in the window.
    FileController files(&library->context());
    Record *record = controller.handleNewRecordFromWebArchive(
        { { QStringLiteral("item"), QuickAddController::defaultItem },
          { QStringLiteral("category"), categoryName },
          { QStringLiteral("vendor"), QuickAddController::vendorFromHost(url.host()) },
          { EventKeys::filePath, path } });
    // A record that could not be made and a failed save give the same message and status 1.
    if (!record || !library->save(ctx)) {
        ctx.err << "The record could not be made (see the log)\n";
        return 1;
    }
    ctx.out << record->recordIDText() << '\n';
    return 0;
}

} // namespace

void addWebCommands(CliRegistry &registry)
{
    registry.add({ QStringLiteral("web-group"), kWebGroupUsage,
                   QStringLiteral("list, add or remove web groups of shopping websites"), runWebGroup });
    registry.add({ QStringLiteral("website"), kWebsiteUsage,
                   QStringLiteral("list the websites or add one (web addresses only)"), runWebsite });
    registry.add({ QStringLiteral("keep-page"), kKeepPageUsage,
                   QStringLiteral("keep a web page as a web archive in a new record (vendor from the host name) or "
                                  "in the StashInbox; prints the recordID or the archive's path"),
                   runKeepPage });
}

// Opening a web group in the browser, pages served from 127.0.0.1:
//   BENCH webgroup_open_10_ms <ms> ms          a group of 10 websites selected until the tab in front has loaded
//   BENCH webgroup_rss_mb <MB> MB              resident memory that adds (this process and the page engine's)
//   BENCH webgroup_pss_mb <MB> MB              the same with pages shared between processes counted once
//   BENCH webgroup_all_tabs_10_ms <ms> ms      every tab shown in turn until each has loaded
//   BENCH webgroup_rss_all_tabs_mb <MB> MB     resident memory once all ten tabs have pages
//   BENCH webgroup_pss_all_tabs_mb <MB> MB     the same, shared pages counted once
// The page engine is started once before measuring (its start-up is the same
// for any group). Run: QT_QPA_PLATFORM=offscreen build/bench/web/bench_web

#include "web/LocalHttpServer.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "core/Record.h"
#include "store/ManagedObject.h"
#include "store/ManagedObjectContext.h"
#include "store/ToManySet.h"
#include "web/PolicyDelegate.h"
#include "web/WebBrowserController.h"
#include "web/WebPage.h"
#include "web/WebProfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kSites = 10;

// A field of /proc/<pid>/<file> in KiB ("VmRSS:" of status, "Pss:" of smaps_rollup).
qint64 fieldKiB(const QString &pid, const char *file, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/%2").arg(pid, QLatin1String(file)));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLongLong();
    return 0;
}

struct Memory
{
    double rss = 0; // counts pages shared between the processes once per process
    double pss = 0; // shares them out
};

// This process and every process below it (the page engine's helpers), in MB.
Memory treeMemory()
{
    QHash<QString, QString> parentOf;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parentOf.insert(pid, QString::fromLatin1(fields.at(1)));
    }
    const QString self = QString::number(QCoreApplication::applicationPid());
    qint64 rss = 0, pss = 0;
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        QString p = it.key();
        for (int depth = 0; depth < 8 && !p.isEmpty() && p != self; ++depth)
            p = parentOf.value(p);
        if (p == self) {
            rss += fieldKiB(it.key(), "status", "VmRSS:");
            pss += fieldKiB(it.key(), "smaps_rollup", "Pss:");
        }
    }
    return { rss / 1024.0, pss / 1024.0 };
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);

    LocalHttpServer server;
    const QString filler = QStringLiteral("<p>%1</p>").arg(QString(200, u'x')).repeated(100);
    for (int i = 0; i < kSites; ++i)
        server.page(QStringLiteral("/shop%1").arg(i), QStringLiteral("Shop %1").arg(i), filler);

    QTemporaryDir dir;
    Record::registerClass();
    QDir().mkpath(dir.filePath(QStringLiteral("Bench.stashlyd")));
    QString error;
    auto context = ManagedObjectContext::open(dir.filePath(QStringLiteral("Bench.stashlyd/sqldata")),
                                              ManagedObjectContext::OpenMode::CreateIfMissing, &error);
    if (!context) {
        std::fprintf(stderr, "cannot open the store: %s\n", qPrintable(error));
        return 1;
    }
    ManagedObject *group = context->insertNewObject(QStringLiteral("Group"));
    group->setValue(QStringLiteral("groupName"), QStringLiteral("Ten"));
    for (int i = 0; i < kSites; ++i) {
        ManagedObject *site = context->insertNewObject(QStringLiteral("Website"));
        site->setValue(QStringLiteral("websiteName"), QStringLiteral("Shop %1").arg(i));
        site->setValue(QStringLiteral("websiteURL"), server.url(QStringLiteral("/shop%1").arg(i)).toString());
        group->mutableSetValueForKey(QStringLiteral("website")).addObject(site);
    }
    context->save();

    PolicyDelegate policy(dir.filePath(QStringLiteral("Bench.stashlyd")));
    {
        // Start the engine and its helper processes once.
        WebPage warm(WebProfile::shared(), nullptr);
        bool loaded = false;
        QObject::connect(&warm, &QWebEnginePage::loadFinished, [&loaded] { loaded = true; });
        warm.load(server.url(QStringLiteral("/shop0")));
        waitUntil([&] { return loaded; });
    }
    waitUntil([] { return false; }, 500);

    WebBrowserController browser(context.get(), dir.filePath(QStringLiteral("Bench.stashlyd")), WebProfile::shared(),
                                 &policy);
    const auto tabLoaded = [&browser](int i) {
        const TBXWebTabViewItemModel *tab = browser.tab(i);
        return tab && tab->wv && !tab->isProcessing && tab->title.startsWith(QLatin1String("Shop"));
    };
    const Memory baseline = treeMemory();
    QElapsedTimer timer;
    timer.start();
    EventBus::instance().post(
        Events::TBXSelectedSourceNameChanged, nullptr,
        { { EventKeys::rowName, QStringLiteral("Ten") }, { EventKeys::rowType, QStringLiteral("WebGroup") } });
    if (!waitUntil([&] { return tabLoaded(0); }))
        return 1;
    const qint64 openMs = timer.elapsed();
    waitUntil([] { return false; }, 1000); // let the renderer settle before reading memory
    const Memory open = treeMemory();
    std::printf("BENCH webgroup_open_10_ms %lld ms\n", openMs);
    std::printf("BENCH webgroup_rss_mb %.1f MB\n", open.rss - baseline.rss);
    std::printf("BENCH webgroup_pss_mb %.1f MB\n", open.pss - baseline.pss);

    timer.restart();
    for (int i = 1; i < kSites; ++i) {
        browser.selectTab(i);
        if (!waitUntil([&] { return tabLoaded(i); }))
            return 1;
    }
    std::printf("BENCH webgroup_all_tabs_10_ms %lld ms\n", timer.elapsed() + openMs);
    waitUntil([] { return false; }, 1000);
    const Memory all = treeMemory();
    std::printf("BENCH webgroup_rss_all_tabs_mb %.1f MB\n", all.rss - baseline.rss);
    std::printf("BENCH webgroup_pss_all_tabs_mb %.1f MB\n", all.pss - baseline.pss);
    std::fflush(stdout);
    return 0;
}

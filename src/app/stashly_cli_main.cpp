#include "base/Log.h"
#include "cli/CliCommand.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <memory>
#include <unistd.h>

// Only keep-page needs the page engine, and with it a GUI application (drawn
// offscreen unless told otherwise); report needs one to lay out its pages;
// every other command stays headless.
static std::unique_ptr<QCoreApplication> makeApplication(int &argc, char *argv[])
{
    bool pageEngine = false, pages = false;
    for (int i = 1; i < argc; ++i) {
        pageEngine = pageEngine || qstrcmp(argv[i], "keep-page") == 0;
        pages = pages || qstrcmp(argv[i], "report") == 0;
    }
    if (!pageEngine && !pages)
        return std::make_unique<QCoreApplication>(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform's and the engine's start-up chatter goes to the log, not between our own lines.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtFatalMsg || type == QtCriticalMsg)
            Log::always(message);
        else
            Log::entry(message);
    });
    if (!pageEngine)
        return std::make_unique<QGuiApplication>(argc, argv);
    // The engine's sandbox refuses to start as root.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return std::make_unique<QGuiApplication>(argc, argv);
}

int main(int argc, char *argv[])
{
    const std::unique_ptr<QCoreApplication> owner = makeApplication(argc, argv);
    QCoreApplication &app = *owner;
    QCoreApplication::setApplicationName(QStringLiteral("Stashly2"));
    QCoreApplication::setApplicationVersion(QStringLiteral(STASHLY_VERSION));
    Log::writeToLogFile();
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int status = runCli(app.arguments().mid(1), out, err);
    out.flush();
    err.flush();
    return status;
}

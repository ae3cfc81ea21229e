/*
 * Registers the report command, which checks the output name and the record choice, then fills the
 * report template with the chosen records and writes the result to a file. The file's suffix picks
 * the writer. A PDF also needs a GUI application instance, while HTML does not.
 */
#include "ReportCommands.h"

#include "CliRecordList.h"

#include "exchange/PrintFromTemplate.h"

#include <QFileInfo>
#include <QGuiApplication>

namespace {

const QString kUsage
    = QStringLiteral("report OUT.pdf|OUT.html [--category NAME | --smart-folder NAME] [--search TEXT]");

int runReport(CliContext &ctx, const QStringList &args)
{
    const QString file = args.value(0);
    const QString suffix = QFileInfo(file).suffix().toLower();
    CliRecordChoice choice;
    // Three cases give status 2 with the usage line: a first argument that begins with "--", a
    // suffix other than pdf or html (the suffix is lower-cased, so "Out.PDF" passes), or any
    // record option from index 1 on that is not accepted.
    if (file.startsWith(QLatin1String("--")) || (suffix != QLatin1String("pdf") && suffix != QLatin1String("html"))
        || !cliTakeRecordChoices(args, 1, &choice)) {
        ctx.err << "Usage: stashly-cli [--library PATH] " << kUsage << '\n';
        return 2;
    }
    // Pages are laid out with fonts, which need a (window-less) GUI application.
    if (suffix == QLatin1String("pdf") && !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        ctx.err << "A PDF report needs the graphics platform; write OUT.html instead\n";
        return 1;
    }

    return cliUseListedRecords(ctx, choice, [&](const QList<ManagedObject *> &records) {
        const QLocale locale = QLocale::system();
        const std::optional<QString> html = PrintFromTemplate::reportHtml(PrintFromTemplate::templateText(), records,
                                                                          locale, QDateTime::currentDateTime());
        // An empty optional means the template could not be split into its blocks, so nothing is
        // written and the status is 1.
        if (!html) {
            ctx.err << "The report template lacks its header or row block\n";
            return 1;
        }
        QString error;
        const bool written = suffix == QLatin1String("pdf") ? PrintFromTemplate::writePdf(file, *html, locale, &error)
                                                            : PrintFromTemplate::writeHtml(file, *html, &error);
        if (!written) {
            ctx.err << error << '\n';
            return 1;
        }
        ctx.out << file << '\n';
        return 0;
    });
}

} // namespace

void addReportCommands(CliRegistry &registry)
{
    registry.add({ QStringLiteral("report"), kUsage,
                   QStringLiteral("write the summary report of a row and search as a PDF or HTML file"), runReport });
}

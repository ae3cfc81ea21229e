/*
 * Drives the CSV import command and the summary report command through a real MainWindow. Settings
 * are redirected into a temporary folder, and alerts go to a scripted presenter, so no modal panel
 * blocks the run. The import tests write small CSV files and open them through the command. They
 * choose a field in each column's assignment popup and press Import, then read back records
 * through fetch requests and the undo manager. The report test builds an ArrayController selection
 * and checks the generated HTML, the PDF export and printing to a PDF printer. It ends with a
 * failing export that must raise one alert.
 */
#include "../navigation/NavigationTestSupport.h"

#include "base/ScriptedAlertPresenter.h"
#include "base/Settings.h"
#include "base/TBXRunAlertPanel.h"
#include "exchange/CSVImportMappingModel.h"
#include "records/RecordController.h"
#include "store/ArrayController.h"
#include "store/UndoManager.h"
#include "ui/CSVImportCommand.h"
#include "ui/CSVImportSheet.h"
#include "ui/MainWindow.h"
#include "ui/SummaryReportCommand.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace NavigationTestSupport;

// File > Import > CSV... with its mapping sheet, and the summary report's commands.
class TestExchangeWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Collects every alert raised while it is the installed presenter, so tests count or inspect
    // alerts instead of facing a panel.
    ScriptedAlertPresenter m_alerts;

    QString file(const QByteArray &bytes)
    {
        // The static counter gives each call a new name (f1.csv, f2.csv, and so on), so a later
        // file in the same run never overwrites an earlier one.
        static int n = 0;
        const QString path = m_dir.filePath(QStringLiteral("f%1.csv").arg(++n));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    // Picks the entry by its item data, not its visible text. setCurrentIndex alone does not emit
    // activated, so the explicit emit stands in for the user's choice.
    static void choose(QComboBox *popup, const QString &title)
    {
        const int i = popup->findData(title);
        // A failing QVERIFY2 here returns only from this helper; the calling test keeps running
        // after the failure is recorded.
        QVERIFY2(i >= 0, qPrintable(title));
        popup->setCurrentIndex(i);
        emit popup->activated(i);
    }

    // Collects each entry's item data: the field titles the sheet currently offers for that
    // column.
    static QStringList offered(QComboBox *popup)
    {
        QStringList titles;
        for (int i = 0; i < popup->count(); ++i)
            titles.append(popup->itemData(i).toString());
        return titles;
    }

    // A TestLibrary with the package folders created and an undo manager attached to its context
    // for the object's lifetime.
    struct Library : TestLibrary
    {
        UndoManager undo;
        Library()
        {
            // Creates Files, StashInbox and Temp inside the package; mkdir on an existing folder
            // only fails, so this step has no effect the second time.
            for (const char *folder : { "Files", "StashInbox", "Temp" })
                QDir(package).mkdir(QLatin1String(folder));
            context->setUndoManager(&undo);
        }
        // The undo member is destroyed before the base's context, so it is detached first to leave
        // the context no pointer to it.
        ~Library() { context->setUndoManager(nullptr); }
        // Fetches every Record with no predicate and limit 0, takes their item values and sorts
        // them, so comparisons do not depend on fetch order.
        QStringList items()
        {
            QStringList v = valuesOf(context->executeFetchRequest({ QStringLiteral("Record"), Predicate(), {}, 0 }),
                                     QStringLiteral("item"));
            v.sort();
            return v;
        }
    };

private slots:
    void initTestCase()
    {
        // Settings and the alert presenter are set once for all tests; cleanupTestCase removes the
        // presenter again.
        Settings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
        TBXRunAlertPanel::setPresenter(&m_alerts);
    }
    void cleanupTestCase() { TBXRunAlertPanel::setPresenter(nullptr); }

    // A small file mapped column by column and imported, not cancelled: its
    // records, one undo step, the sheet closed.
    void importsAFile()
    {
        Library lib;
        MainWindow window;
        RecordController controller(lib.context.get(), lib.package);
        CSVImportCommand command(&window, &controller);
        QMenu *importMenu = window.menuNamed(QStringLiteral("fileMenu"))->findChild<QMenu *>("importMenu");
        QVERIFY(importMenu && importMenu->actions().contains(command.action()));
        window.show();

        // Three columns and two data rows: the mapping table lists one row per column, and the
        // header row is expected to start out skipped.
        command.openFile(file("Name,Price,Where\nKettle,12.50,Kitchen\nToaster,8,Attic\n"));
        CSVImportSheet *sheet = command.sheet();
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->findChild<QTableView *>("mappingTable")->model()->rowCount(), 3);
        QVERIFY(sheet->findChild<QCheckBox *>("skipFirstRowCheckbox")->isChecked());
        int popups = 0; // one per column, none left over from an earlier file
        for (const QComboBox *popup : sheet->findChildren<QComboBox *>())
            popups += popup->objectName().startsWith("assignmentPopup") && popup->isVisible();
        QCOMPARE(popups, 3);
        // Once column 0 takes Item, column 1's popup no longer offers it but still offers Custom
        // Field.
        choose(sheet->assignmentPopup(0), "Item");
        QVERIFY(!offered(sheet->assignmentPopup(1)).contains("Item"));
        QVERIFY(offered(sheet->assignmentPopup(1)).contains("Custom Field"));
        choose(sheet->assignmentPopup(1), "Purchase Price");
        choose(sheet->assignmentPopup(2), "Location");

        QSignalSpy finished(&command, &CSVImportCommand::importFinished);
        QTest::mouseClick(sheet->findChild<QPushButton *>("importButton"), Qt::LeftButton);
        QCOMPARE(finished.size(), 1);
        // The signal's first argument is the number of records made: 2, because the header row is
        // skipped.
        QCOMPARE(finished.first().first().toInt(), 2);
        QVERIFY(!sheet->isVisible());
        QCOMPARE(lib.items(), QStringList({ "Kettle", "Toaster" }));
        QVERIFY(m_alerts.alerts().isEmpty());

        QTest::qWait(0); // the event-loop turn ends
        // A single undo after that turn removes both imported records, so the import forms one
        // undo step.
        lib.undo.undo();
        QCOMPARE(lib.items(), QStringList());
    }

    // Cancel in the progress sheet: nothing imported, no alert.
    void cancelledImport()
    {
        Library lib;
        MainWindow window;
        RecordController controller(lib.context.get(), lib.package);
        CSVImportCommand command(&window, &controller);
        window.show();
        command.openFile(file("Name\nA\nB\nC\nD\n"));
        choose(command.sheet()->assignmentPopup(0), "Item");
        // Pressed as soon as the progress sheet lets events through.
        QTimer::singleShot(0, &window, [&window] {
            if (auto *progress = window.findChild<QProgressDialog *>())
                progress->cancel();
        });
        QSignalSpy finished(&command, &CSVImportCommand::importFinished);
        // The import slot is called directly. The progress dialog lets events through, the
        // zero-delay timer fires there and cancels it.
        command.sheet()->importButton();
        QCOMPARE(finished.size(), 1);
        // A cancelled import still emits importFinished once, with a count of 0, and creates no
        // records.
        QCOMPARE(finished.first().first().toInt(), 0);
        QCOMPARE(lib.items(), QStringList());
        QVERIFY(m_alerts.alerts().isEmpty());
    }

    // A malformed file: the sheet shows the line, has no rows and cannot
    // import. A value that cannot be read: its line, the sheet stays, nothing made.
    void showsFaultsWithTheirLines()
    {
        Library lib;
        MainWindow window;
        RecordController controller(lib.context.get(), lib.package);
        CSVImportCommand command(&window, &controller);
        window.show();
        CSVImportSheet *sheet = command.sheet();
        auto *error = sheet->findChild<QLabel *>("errorLabel");
        auto *import = sheet->findChild<QPushButton *>("importButton");

        command.openFile(file("a,b\nc,d\ne,\"f\n"));
        QVERIFY(sheet->isVisible());
        QVERIFY2(error->text().startsWith("Line 3: "), qPrintable(error->text()));
        QVERIFY(error->isVisible());
        QVERIFY(!import->isEnabled());
        QCOMPARE(sheet->findChild<QTableView *>("mappingTable")->model()->rowCount(), 0);
        // The sheet is rejected, but the same sheet object is reused for the next file; its error
        // and button state must reset.
        sheet->reject();

        command.openFile(file("Name,Bought\nKettle,2020-01-02\nToaster,someday\n"));
        QVERIFY(import->isEnabled());
        QVERIFY(!error->isVisible());
        choose(sheet->assignmentPopup(0), "Item");
        choose(sheet->assignmentPopup(1), "Purchase Date");
        QSignalSpy finished(&command, &CSVImportCommand::importFinished);
        QTest::mouseClick(import, Qt::LeftButton);
        QVERIFY2(error->text().startsWith("Line 3: \"someday\""), qPrintable(error->text()));
        QVERIFY(sheet->isVisible());
        QCOMPARE(finished.size(), 0);
        QCOMPARE(lib.items(), QStringList());
    }

    // Print and Export > Summary as PDF: the selection in the list's order.
    void summaryReport()
    {
        TestLibrary lib;
        QList<ManagedObject *> records;
        // Three records; the selection is given as indexes 2 then 0 (Clock, Anvil).
        for (const char *item : { "Anvil", "Bell", "Clock" })
            records.append(lib.record({ { "item", item } }));
        ArrayController list(lib.context.get(), QStringLiteral("Record"));
        list.setContent(records);
        list.setSelectionIndexes({ 2, 0 });

        MainWindow window;
        SummaryReportCommand command(&window, &list);
        QMenu *file = window.menuNamed(QStringLiteral("fileMenu"));
        QVERIFY(file->actions().contains(command.printAction()));
        QVERIFY(file->findChild<QMenu *>("exportMenu")->actions().contains(command.exportAction()));

        const QString html = command.reportHtml();
        // The report follows the list's order, so Anvil precedes Clock although index 2 was given
        // first. The unselected Bell is absent.
        QVERIFY(html.indexOf("<td>Anvil</td>") < html.indexOf("<td>Clock</td>"));
        QVERIFY(!html.contains("<td>Bell</td>"));

        // The path has no extension, and the file is then opened as summary.pdf, so the export
        // adds the suffix itself.
        QVERIFY(command.exportTo(m_dir.filePath("summary")));
        QFile pdf(m_dir.filePath("summary.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // A PDF file begins with the %PDF- marker.
        QVERIFY(pdf.read(5) == "%PDF-");

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_dir.filePath("printed.pdf"));
        QVERIFY(command.printTo(&printer));
        QVERIFY(QFileInfo(m_dir.filePath("printed.pdf")).size() > 0);

        QVERIFY(m_alerts.alerts().isEmpty());
        // Exporting into a folder that does not exist fails with exactly one alert; the presenter
        // is then cleared for the next test.
        QVERIFY(!command.exportTo(m_dir.filePath("missing/summary.pdf")));
        QCOMPARE(m_alerts.alerts().size(), 1);
        m_alerts.clear();
    }
};

QTEST_MAIN(TestExchangeWindow)
#include "tst_exchangewindow.moc"

#include "OldLibraryWriter.h"
#include "app/CliTestSupport.h"

#include "base/Settings.h"

#include <QTemporaryDir>
#include <QTest>

using OldLibraryWriter::Object;

// stashly-cli import-old: converts through the writer lock and tells what it converted.
class TestImportOldCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { Settings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini"))); }

    void importsAndReports()
    {
        const QString library = m_dir.filePath(QStringLiteral("Test.stashlyd"));
        const QString folder = m_dir.filePath(QStringLiteral("Old"));
        QList<Object> objects;
        objects << Object { QStringLiteral("PAYMENTMETHOD"), QStringLiteral("z102") }.attr("methodname", "string",
                                                                                           "Gift Card");
        objects << Object { QStringLiteral("RECORD"), QStringLiteral("z103") }
                       .attr("recordid", "double", "300000000")
                       .attr("item", "string", "Kettle")
                       .rel("filedata", "FILEDATA", "z150");
        objects << Object { QStringLiteral("WIDGET"), QStringLiteral("z104") };
        QVERIFY(OldLibraryWriter::writeLibrary(folder, OldLibraryWriter::storeXml(objects)));

        QString out, err;
        QCOMPARE(runCliOn(library, { "import-old", folder }, &out, &err), 0);
        QVERIFY2(out.contains("  Record: 1\n") && out.contains("  PaymentMethod: 1\n"), qPrintable(out));
        // What could not be converted is told, not hidden.
        QVERIFY2(err.contains("z150") && err.contains("WIDGET"), qPrintable(err));
        // The lock is given back: a read-only command sees the record.
        QCOMPARE(runCliOn(library, { "list" }, &out, &err), 0);
        QVERIFY2(out.contains("Kettle"), qPrintable(out));
        QVERIFY(!QFileInfo::exists(library + QStringLiteral("/.inuse")));

        // A folder that is not an old library is refused before the library is touched.
        QCOMPARE(runCliOn(library, { "import-old", m_dir.filePath(QStringLiteral("nothing")) }, &out, &err), 2);
        QVERIFY(err.contains("not a Stashly 1 library folder"));
    }
};

QTEST_GUILESS_MAIN(TestImportOldCli)
#include "tst_importoldcli.moc"

/*
 * Checks the attach, files and detach commands of the command-line tool by running it on a library
 * package in a temporary folder. init wipes the package and adds one record, whose id every test
 * reuses. Helpers write source files, pictures and PDFs into the temporary folder and read the
 * record's attachments back through the files command in JSON. Page counts and PDF validity are
 * checked with the external qpdf program, so the test that needs it is skipped where qpdf is
 * absent. Digests of the package show that listing leaves it untouched.
 */
#include "CliTestSupport.h"
#include "base/Settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// stashly-cli attach, attach --append-to, files and detach.
class TestFileCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_library;
    QString m_record;

    int run(QStringList args, QString *out = nullptr, QString *err = nullptr)
    {
        return runCliOn(m_library, args, out, err);
    }
    QString file(const QString &name, const QByteArray &data = "text")
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // A short or failed write stops the run, because a test built on a half-written source
        // would check the wrong thing.
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    QString image(const QString &name, QSize size, const char *format)
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::yellow);
        const QString path = m_dir.filePath(name);
        if (!picture.save(path, format))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    QString pdf(const QString &name, int pages)
    {
        const QString path = m_dir.filePath(name);
        QPdfWriter writer(path);
        QPainter painter(&writer);
        // The painter opens the first page and each newPage adds one, so pages 2 gives a two-page
        // file. The painter and then the writer are destroyed at return, which finishes the
        // document, so the file is complete only once this returns.
        for (int i = 1; i < pages; ++i)
            writer.newPage();
        return path;
    }
    QString folder() const { return QDir(m_library).filePath(QStringLiteral("Files/") + m_record); }
    QJsonArray files()
    {
        QString out, err;
        if (run({ "files", m_record, "--format", "json" }, &out, &err) != 0)
            qWarning("files failed: %s", qPrintable(err));
        // A failed run leaves out empty, which parses to an empty array, so size checks fail
        // instead of reading garbage.
        return QJsonDocument::fromJson(out.toUtf8()).array();
    }
    static int pages(const QString &path)
    {
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), { QStringLiteral("--show-npages"), path });
        qpdf.waitForFinished();
        // Returns -1 when qpdf fails, which no expected count matches; otherwise it returns the
        // number qpdf prints.
        return qpdf.exitCode() == 0 ? qpdf.readAllStandardOutput().trimmed().toInt() : -1;
    }
    static bool checks(const QString &path)
    {
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), { QStringLiteral("--check"), path });
        qpdf.waitForFinished();
        return qpdf.exitCode() == 0;
    }
    QByteArray packageDigest() const { return ::packageDigest(m_library); }

private slots:
    void init()
    {
        Settings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
        m_library = m_dir.filePath(QStringLiteral("Test.stashlyd"));
        QDir(m_library).removeRecursively();
        QString out;
        QCOMPARE(run({ "add", "item=Radio" }, &out), 0);
        m_record = out.trimmed();
    }

    void attachListDetach()
    {
        const QString receipt = file(QStringLiteral("receipt.txt"), "paid");
        file(QStringLiteral("box/a/manual.txt"));
        file(QStringLiteral("box/.DS_Store"));
        QString out, err;
        // The receipt goes in twice along with a folder. The second copy gets a numbered name, the
        // file nested in box/a is taken by its name alone, and .DS_Store is left out.
        QCOMPARE(run({ "attach", m_record, receipt, receipt, m_dir.filePath("box") }, &out, &err), 0);
        QCOMPARE(out, QStringLiteral("receipt.txt\nreceipt-(1).txt\nmanual.txt\n"));
        // Attaching leaves the source file where it was.
        QVERIFY(QFileInfo::exists(receipt));

        QCOMPARE(run({ "files", m_record }, &out), 0);
        // Each line holds a name, a type and a size, in name order. Every size is 4: the bytes of
        // "paid" and of the default "text".
        QCOMPARE(out, QStringLiteral("manual.txt\tother\t4\nreceipt-(1).txt\tother\t4\nreceipt.txt\tother\t4\n"));
        const QJsonArray listed = files();
        QCOMPARE(listed.size(), 3);
        // The JSON keeps the same order, so index 2 is receipt.txt.
        QCOMPARE(listed.at(2).toObject().value("fileName").toString(), QStringLiteral("receipt.txt"));
        QCOMPARE(listed.at(2).toObject().value("size").toInt(), 4);

        // Listing writes nothing.
        const QByteArray before = packageDigest();
        QCOMPARE(run({ "files", m_record }, &out), 0);
        // The same listing as above, run again only to compare digests.
        QCOMPARE(packageDigest(), before);

        // Detaching removes the file from the record's folder, and the listing drops to the other
        // two.
        QCOMPARE(run({ "detach", m_record, "receipt.txt" }, &out, &err), 0);
        QVERIFY(!QFileInfo::exists(QDir(folder()).filePath("receipt.txt")));
        QCOMPARE(files().size(), 2);
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        // RECORD in each row becomes the id made by init, and FILE becomes the path of the note
        // that refusals attaches.
        QTest::newRow("no files") << QStringList { "attach", "RECORD" } << 2 << "Usage";
        QTest::newRow("missing file") << QStringList { "attach", "RECORD", "/nonexistent/x.pdf" } << 2
                                      << "There is no file /nonexistent/x.pdf";
        QTest::newRow("no record") << QStringList { "files", "12.5" } << 1 << "There is no record 12.5";
        QTest::newRow("path as name") << QStringList { "detach", "RECORD", "../../sqldata" } << 1
                                      << "holds a path separator";
        QTest::newRow("dots as name") << QStringList { "detach", "RECORD", ".." } << 1 << "names a folder";
        // note.txt is found only when the name's case matches. The error names the attachments the
        // record does have.
        QTest::newRow("case differs") << QStringList { "detach", "RECORD", "NOTE.TXT" } << 1
                                      << "its attachments are note.txt";
        QTest::newRow("append to nothing")
            << QStringList { "attach", "--append-to", "none.pdf", "RECORD", "FILE" } << 1 << "no attachment";
        // The source exists here, so this refusal comes from the kind of the target attachment, a
        // text file.
        QTest::newRow("append to text") << QStringList { "attach", "--append-to", "note.txt", "RECORD", "FILE" } << 1
                                        << "pages can only be added to a picture or a PDF document";
        QTest::newRow("bad format") << QStringList { "files", "RECORD", "--format", "xml" } << 2 << "Usage";
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, says);
        const QString note = file(QStringLiteral("note.txt"));
        QCOMPARE(run({ "attach", m_record, note }), 0);
        args.replaceInStrings(QStringLiteral("RECORD"), m_record);
        args.replaceInStrings(QStringLiteral("FILE"), note);
        QString out, err;
        QCOMPARE(run(args, &out, &err), status);
        QVERIFY2(err.contains(says), qPrintable(err));
        // Only the note remains after any row, so no refused call attached, detached or converted
        // anything.
        QCOMPARE(files().size(), 1);
    }

    void appendPagesToAPicture()
    {
        // Only the page checks below need qpdf; without it this test is skipped rather than
        // failed.
        if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
            QSKIP("the qpdf checker is not installed");
        const QString front = image(QStringLiteral("front.jpg"), { 200, 100 }, "JPEG");
        const QString back = image(QStringLiteral("back.png"), { 80, 160 }, "PNG");
        QString out, err;
        QCOMPARE(run({ "attach", m_record, front }, &out), 0);
        // back.png is given twice, so the picture plus two pages makes three, and the result
        // replaces front.jpg under the name front.pdf.
        QCOMPARE(run({ "attach", "--append-to", "front.jpg", m_record, back, back }, &out, &err), 0);
        QCOMPARE(out, QStringLiteral("front.pdf\n"));
        QJsonArray listed = files();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.at(0).toObject().value("fileType").toString(), QStringLiteral("PDF"));
        QVERIFY(!QFileInfo::exists(QDir(folder()).filePath("front.jpg")));
        const QString result = QDir(folder()).filePath("front.pdf");
        QCOMPARE(pages(result), 3);
        QVERIFY(checks(result));
        // The conversion leaves nothing behind in the package's Temp folder.
        QCOMPARE(QDir(QDir(m_library).filePath("Temp")).entryList(QDir::Files), QStringList {});

        // A PDF takes the pages in place.
        QCOMPARE(run({ "attach", "--append-to", "front.pdf", m_record, pdf("manual.pdf", 2) }, &out, &err), 0);
        // The 3 pages from before plus the 2 of manual.pdf make 5.
        QCOMPARE(pages(result), 5);
        QVERIFY(checks(result));

        // Something that is no PDF leaves the attachment as it was.
        QFile before(result);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();
        const QString broken = file(QStringLiteral("broken.pdf"), "%PDF-1.7\n1 0 obj <<");
        // back.png is a valid page, yet the broken file makes the whole call fail with 1. The
        // bytes compared below show that not even back.png's page was added.
        QCOMPARE(run({ "attach", "--append-to", "front.pdf", m_record, back, broken }, &out, &err), 1);
        QVERIFY2(err.contains("broken.pdf"), qPrintable(err));
        QVERIFY(before.open(QIODevice::ReadOnly));
        QCOMPARE(before.readAll(), bytes);
    }

    void appendPagesStaysInTheLibrary()
    {
        const QString elsewhere = pdf(QStringLiteral("elsewhere.pdf"), 1);
        QCOMPARE(run({ "attach", m_record, pdf(QStringLiteral("manual.pdf"), 1) }), 0);
        const QString attached = QDir(folder()).filePath("manual.pdf");
        QVERIFY(QFile::remove(attached));
        // The attachment becomes a link to a PDF outside the package.
        QVERIFY(QFile::link(elsewhere, attached));
        QFile outside(elsewhere);
        QVERIFY(outside.open(QIODevice::ReadOnly));
        const QByteArray bytes = outside.readAll();
        outside.close();
        QString out, err;
        const QString page = image(QStringLiteral("page.png"), { 40, 40 }, "PNG");
        // This test calls no qpdf check, so it runs without the skip used above.
        QCOMPARE(run({ "attach", "--append-to", "manual.pdf", m_record, page }, &out, &err), 1);
        QVERIFY2(err.contains("leads out of the library"), qPrintable(err));
        QVERIFY(outside.open(QIODevice::ReadOnly));
        QCOMPARE(outside.readAll(), bytes);
        // The link itself is left in place, not replaced by a file inside the library.
        QVERIFY(QFileInfo(attached).isSymLink());
    }
};

QTEST_MAIN(TestFileCommands)
#include "tst_filecommands.moc"

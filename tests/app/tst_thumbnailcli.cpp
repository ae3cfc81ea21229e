/*
 * Tests stashly-cli thumbnail, which sets a record's picture from an image file. init empties the
 * library and adds one record, whose id is kept in m_record for every test. file writes the given
 * bytes into the temporary folder and returns the path, and jpeg encodes a solid picture of a
 * given size in memory. packageDigest fingerprints the whole package, so refused commands can be
 * checked to change no byte of it.
 */
#include "CliTestSupport.h"
#include "base/Settings.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// stashly-cli thumbnail: a record's picture from an image file.
class TestThumbnailCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_library;
    QString m_record;

    QString file(const QString &name, const QByteArray &data)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        // A test input that cannot be written ends the run at once instead of letting the command
        // fail for the wrong reason.
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    static QByteArray jpeg(QSize size)
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG");
        return data;
    }
    QString thumbnail() const { return QDir(m_library).filePath(QStringLiteral("Thumbnails/") + m_record); }
    // The leading :: calls the free function of the same name rather than this member, which would
    // call itself.
    QByteArray packageDigest() const { return ::packageDigest(m_library); }

private slots:
    void init()
    {
        Settings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
        m_library = m_dir.filePath(QStringLiteral("Test.stashlyd"));
        QDir(m_library).removeRecursively();
        QString out;
        QCOMPARE(runCliOn(m_library, { "add", "item=Radio" }, &out), 0);
        m_record = out.trimmed();
    }

    void setsThePicture()
    {
        QString out, err;
        // The 2048×1536 source is stored here as a 512×384 thumbnail, a quarter of each side, so
        // its 4:3 shape is kept.
        QCOMPARE(runCliOn(m_library, { "thumbnail", m_record, file("photo.jpg", jpeg({ 2048, 1536 })) }, &out, &err),
                 0);
        // stdout prints the path of the thumbnail written; both sides are made canonical before
        // comparing.
        QCOMPARE(QFileInfo(out.trimmed()).canonicalFilePath(), QFileInfo(thumbnail()).canonicalFilePath());
        QCOMPARE(QImageReader(thumbnail()).size(), QSize(512, 384));
        // The command leaves this working copy in the package's Temp folder.
        QVERIFY(QFileInfo::exists(QDir(m_library).filePath(QStringLiteral("Temp/tmpImage.jpg"))));
        QCOMPARE(runCliOn(m_library, { "show", m_record }, &out, &err), 0);
        // The record's photo field holds the record id, which is also the thumbnail's file name.
        QCOMPARE(QJsonDocument::fromJson(out.toUtf8()).object().value("photo").toString(), m_record);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        const QByteArray whole = jpeg({ 800, 600 });
        // A third of a valid JPEG and a PDF header both fail to decode, so no thumbnail is set; an
        // empty record column means the test's own record.
        QTest::newRow("truncated JPEG") << "" << whole.left(whole.size() / 3) << 1 << "No thumbnail was set";
        QTest::newRow("not a picture") << "" << QByteArray("%PDF-1.4\n") << 1 << "No thumbnail was set";
        // An id with no record is refused, and the message names that id.
        QTest::newRow("no such record") << "12345.000000" << whole << 1 << "12345";
    }
    void refusals()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, data);
        QFETCH(int, status);
        QFETCH(QString, says);
        const QByteArray before = packageDigest();
        QString out, err;
        QCOMPARE(runCliOn(m_library, { "thumbnail", record.isEmpty() ? m_record : record, file("in.jpg", data) }, &out,
                          &err),
                 status);
        QVERIFY2(err.contains(says), qPrintable(err));
        QVERIFY(out.isEmpty());
        // The digest is compared only for the test's own record; the row with an unknown id does
        // not check it.
        if (record.isEmpty())
            QCOMPARE(packageDigest(), before);
    }

    void usage()
    {
        QString err;
        // A missing image argument is a usage error, status 2, and stderr shows the usage line.
        QCOMPARE(runCliOn(m_library, { "thumbnail", m_record }, nullptr, &err), 2);
        QVERIFY(err.contains(QStringLiteral("thumbnail RECORD_ID IMAGE")));
    }
};

QTEST_GUILESS_MAIN(TestThumbnailCli)
#include "tst_thumbnailcli.moc"

/*
 * Tracks the record and the attachments selected in the views, and opens the first selected
 * attachment for viewing. It sorts the file into a kind and loads what the view needs: a decoded
 * image, a PDF page count check, or the main page of a web archive. A file that cannot be read
 * turns the kind into Damaged with a message, and changed tells the view to redraw. addPages
 * appends pages to a shown PDF in place, or turns a shown picture into a PDF with the pages added
 * and attaches it through the event bus in place of the picture.
 */
#include "navigation/FileViewerController.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/Log.h"
#include "base/PropertyList.h"
#include "base/TBXRunAlertPanel.h"
#include "core/Record.h"
#include "navigation/AttachmentNames.h"
#include "navigation/FileController.h"
#include "navigation/InboxFiling.h"
#include "navigation/PdfPageAppender.h"
#include "navigation/SelectedAssets.h"
#include "navigation/TBXFileTypeDeterminator.h"
#include "store/ManagedObjectContext.h"
#include "store/ToManySet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

namespace {

const QString kFileData = QStringLiteral("fileData");
const QString kFileName = QStringLiteral("fileName");

// Any type not listed here shows as Other.
FileViewerController::Kind kindOfType(const QString &type)
{
    using Kind = FileViewerController::Kind;
    if (type == TBXFileTypeDeterminator::TypeImage)
        return Kind::Image;
    if (type == TBXFileTypeDeterminator::TypePDF)
        return Kind::PDF;
    if (type == TBXFileTypeDeterminator::TypeVideo)
        return Kind::Video;
    if (type == TBXFileTypeDeterminator::TypeAudio)
        return Kind::Audio;
    if (type == TBXFileTypeDeterminator::TypeWebArchive)
        return Kind::WebArchive;
    return Kind::Other;
}

// The inbox lies directly in the package; canAddPages compares folders against it.
QString inboxFolderOf(const QString &package)
{
    return QDir(package).filePath(QStringLiteral("StashInbox"));
}

} // namespace

FileViewerController::FileViewerController(ManagedObjectContext *context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
    EventBus &bus = EventBus::instance();
    bus.observe(this, Events::TBXFileTableSelectionChanged, [this](const Event &e) { handleFileSelection(e); });
    for (const QString &name : { Events::TBXRecordListSelectionChanged, Events::TBXImageBrowserSelectionChanged })
        bus.observe(this, name, [this](const Event &e) { handleRecordSelection(e); });
}

FileViewerController::~FileViewerController()
{
    EventBus::instance().remove(this);
}

void FileViewerController::handleFileSelection(const Event &event)
{
    // Each file table selection replaces the whole list; entries that hold no object are skipped.
    m_selectedFiles.clear();
    for (const QVariant &file : event.userInfo.value(EventKeys::files).toList())
        if (auto *object = file.value<ManagedObject *>())
            m_selectedFiles.append(object);
}

void FileViewerController::handleRecordSelection(const Event &event)
{
    const QList<ManagedObject *> records = SelectedAssets::fromVariant(event.userInfo.value(EventKeys::selectedAssets));
    Record *first = records.isEmpty() ? nullptr : Record::from(records.first());
    // The attachment selection belongs to the previous record, so it is cleared when the first
    // selected record changes; staying on the same record keeps it.
    if (first != m_record)
        m_selectedFiles.clear();
    m_record = first;
}

QString FileViewerController::pathToRecordFolder() const
{
    return FileController::recordFolder(m_record);
}

bool FileViewerController::openFile()
{
    if (!m_record || m_record->isDeleted() || m_selectedFiles.isEmpty())
        return false;
    ManagedObject *file = m_selectedFiles.first();
    if (file->isDeleted())
        return false;
    const QString path = FileController::pathOfFile(m_record, file);
    const QString name = file->valueForKey(kFileName).toString();
    // A missing file clears what was shown before the warning appears, so the view does not keep
    // showing the previous file.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        Log::always(QStringLiteral("Stashly 2: file at path '%1' has disappeared, cannot view").arg(path));
        m_kind = Kind::None;
        m_path.clear();
        m_shownFile = nullptr;
        emit changed();
        TBXRunAlertPanel::runWarning(openErrorTitle, QStringLiteral("The file '%1' cannot be found.").arg(name),
                                     QStringLiteral("OK"));
        return false;
    }
    // openFileAtPath clears m_shownFile, so it is set afterwards; it marks the attachment that
    // addPages works on.
    const bool shown = openFileAtPath(path);
    m_shownFile = file;
    return shown;
}

bool FileViewerController::openFileAtPath(const QString &path)
{
    // All state of the previous file is reset first, so none of it carries over into a different
    // kind.
    m_shownFile = nullptr;
    m_path = path;
    m_message.clear();
    m_webPage = {};
    m_fileType = TBXFileTypeDeterminator::determineFileTypeAtPath(path);
    m_kind = kindOfType(m_fileType);
    m_image = {};
    if (m_kind == Kind::Image) {
        QImageReader reader(path);
        // Applies the orientation stored in the image's metadata, so photos show upright.
        reader.setAutoTransform(true);
        m_image = reader.read();
        if (m_image.isNull())
            showDamaged(QStringLiteral("The picture in '%1' cannot be read.").arg(QFileInfo(path).fileName()));
    }
    // A negative page count marks a PDF that cannot be parsed.
    if (m_kind == Kind::PDF && PdfPageAppender::pageCount(path) < 0)
        showDamaged(
            QStringLiteral("The PDF document '%1' is damaged and cannot be shown.").arg(QFileInfo(path).fileName()));
    else if (m_kind == Kind::WebArchive) {
        QFile file(path);
        QString why;
        // The size is checked before opening, so an oversized archive is never read into memory.
        if (file.size() > MaxWebArchiveBytes)
            why = QStringLiteral("it is too large to show");
        else if (!file.open(QIODevice::ReadOnly))
            why = file.errorString();
        // Parsing runs only when neither check failed; `why` carries the reason into the message
        // either way.
        if (!why.isEmpty() || !readWebArchive(file.readAll(), &m_webPage, &why))
            showDamaged(
                QStringLiteral("The web archive '%1' cannot be shown: %2.").arg(QFileInfo(path).fileName(), why));
    }
    emit changed();
    // Returns true unless the file was marked Damaged, so Other, Video and Audio count as shown.
    return m_kind != Kind::Damaged;
}

void FileViewerController::showDamaged(const QString &why)
{
    m_kind = Kind::Damaged;
    m_message = why;
    Log::always(QStringLiteral("FileViewerController: %1").arg(why));
    emit changed();
}

bool FileViewerController::readWebArchive(const QByteArray &bytes, WebPage *page, QString *why)
{
    // The archive is a property list whose root must be a dictionary.
    const std::optional<QVariant> plist = PropertyList::read(bytes);
    if (!plist || plist->typeId() != QMetaType::QVariantMap) {
        *why = QStringLiteral("it is not a saved web page");
        return false;
    }
    // Only the main resource is used. A missing entry reads as an empty map and fails the data
    // check below.
    const QVariantMap main = plist->toMap().value(QStringLiteral("WebMainResource")).toMap();
    const QVariant data = main.value(QStringLiteral("WebResourceData"));
    if (data.typeId() != QMetaType::QByteArray) {
        *why = QStringLiteral("it holds no page");
        return false;
    }
    page->data = data.toByteArray();
    page->mimeType = main.value(QStringLiteral("WebResourceMIMEType")).toString();
    // A missing MIME type defaults to HTML; the encoding may stay empty.
    if (page->mimeType.isEmpty())
        page->mimeType = QStringLiteral("text/html");
    page->encoding = main.value(QStringLiteral("WebResourceTextEncodingName")).toString();
    page->url = QUrl(main.value(QStringLiteral("WebResourceURL")).toString());
    return true;
}

bool FileViewerController::canAddPages() const
{
    if (m_kind != Kind::Image && m_kind != Kind::PDF)
        return false;
    // A file straight in the inbox is not an attachment yet.
    const QString folder = QFileInfo(m_path).absolutePath();
    // Example: with package /L, a picture at /L/StashInbox/a.png gives false and one at
    // /L/Files/7/a.png gives true. With no record, any picture or PDF qualifies.
    return !m_record || QFileInfo(folder) != QFileInfo(inboxFolderOf(m_record->packagePath()));
}

QStringList FileViewerController::pageFileFilters()
{
    QStringList patterns;
    // Each extension appears in lower and upper case, such as *.tif and *.TIF, which gives 16
    // patterns.
    for (const char *ext : { "pdf", "gif", "jpeg", "jpg", "png", "tif", "tiff", "bmp" })
        patterns << QStringLiteral("*.%1").arg(QLatin1String(ext))
                 << QStringLiteral("*.%1").arg(QString::fromLatin1(ext).toUpper());
    return patterns;
}

FileViewerController::AddPagesResult FileViewerController::addPages(const QStringList &files)
{
    // Needs an attachment opened through openFile, which sets m_shownFile; a file opened only by
    // path cannot take pages.
    if (!canAddPages() || !m_record || !m_shownFile)
        return { false, {}, QStringLiteral("no picture or PDF attachment is shown") };
    const AddPagesResult result = addPages(m_record, m_shownFile, files);
    // Reopens the document under the name the result reports, which for a picture is the new PDF
    // attachment.
    if (result.ok)
        openFileAtPath(QDir(FileController::recordFolder(m_record)).filePath(result.storedName));
    return result;
}

FileViewerController::AddPagesResult FileViewerController::addPages(Record *record, ManagedObject *fileData,
                                                                    const QStringList &files)
{
    const QString path = FileController::pathOfFile(record, fileData);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return { false, {}, QStringLiteral("the attachment's file cannot be found") };
    // The document is rewritten in place: a link to a file elsewhere is not followed there.
    if (!InboxFiling::isInside(path, record->packagePath()))
        return { false, {}, QStringLiteral("the attachment's file leads out of the library") };
    const QString type = TBXFileTypeDeterminator::determineFileTypeAtPath(path);
    if (type == TBXFileTypeDeterminator::TypeImage)
        return addPagesToImage(record, fileData, path, files);
    if (type != TBXFileTypeDeterminator::TypePDF)
        return { false, {}, QStringLiteral("pages can only be added to a picture or a PDF document") };
    AddPagesResult result;
    // PDF pages are appended in place, so the stored name does not change.
    result.ok = PdfPageAppender::append(files, path, &result.why);
    result.storedName = fileData->valueForKey(kFileName).toString();
    return result;
}

FileViewerController::AddPagesResult FileViewerController::addPagesToImage(Record *record, ManagedObject *fileData,
                                                                           const QString &path,
                                                                           const QStringList &files)
{
    AddPagesResult result;
    const QByteArray pdf = PdfPageAppender::convertImageToPDF(path, &result.why);
    // An empty result means the conversion failed, and its reason is already in result.why.
    if (pdf.isEmpty())
        return result;
    const QString temp = QDir(record->packagePath()).filePath(QStringLiteral("Temp"));
    QDir().mkpath(temp);
    // The temporary PDF takes the picture's base name: scan.png becomes Temp/scan.pdf inside the
    // package.
    const QString tempPdf
        = QDir(temp).filePath(AttachmentNames::split(QFileInfo(path).fileName()).baseName + QStringLiteral(".pdf"));
    // QSaveFile writes to a temporary file and renames it only on commit, so a failed write leaves
    // no partial PDF at this name.
    QSaveFile out(tempPdf);
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.commit()) {
        result.why = QStringLiteral("%1 could not be written: %2").arg(tempPdf, out.errorString());
        return result;
    }
    // Pages go into the temporary PDF, never into the picture itself.
    if (!PdfPageAppender::append(files, tempPdf, &result.why)) {
        QFile::remove(tempPdf);
        return result;
    }
    // The PDF arrives as a new attachment the way any file from the Temp folder does.
    ToManySet set = record->mutableSetValueForKey(kFileData);
    const QList<ManagedObject *> before = set.allObjects();
    // The attach runs through the files-payload handler with this record as the target. The inbox
    // source lets attachFiles take the temporary PDF away once it is copied.
    EventBus::instance().post(Events::TBXAddFileToRecordFromTempFolder, this,
                              { { EventKeys::filePathArray, QStringList { tempPdf } },
                                { EventKeys::source, FileController::SourceInbox },
                                { QStringLiteral("record"), QVariant::fromValue<ManagedObject *>(record) } });
    ManagedObject *added = nullptr;
    // The new attachment is whichever object is missing from the earlier snapshot, so it is found
    // only if the attach happened during the post.
    for (ManagedObject *file : set.allObjects())
        if (!before.contains(file))
            added = file;
    if (!added) {
        QFile::remove(tempPdf);
        result.why = QStringLiteral("the PDF document could not be attached");
        return result;
    }
    // The picture is detached only after the PDF is attached. If the detach fails, both stay
    // attached and the add still succeeds.
    if (!FileController::removeAttachment(record, fileData, &result.why))
        Log::always(
            QStringLiteral("FileViewerController-imageAddPage: the picture stays attached: %1").arg(result.why));
    result.ok = true;
    // Clears any message left by a failed detach, since the add itself worked.
    result.why.clear();
    result.storedName = added->valueForKey(kFileName).toString();
    return result;
}

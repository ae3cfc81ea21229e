#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// One album (or event, or tag) of a photo library with the paths of its pictures.
struct PhotoAlbum
{
    enum class Kind { All, Album, Event, Tag };
    QString name;
    Kind kind = Kind::Album;
    QStringList filePaths;
};

// A photo library read from another program's files: its albums in reading
// order, each with the absolute paths of its pictures. Readers never write to
// the library: files are read, databases opened read-only.
//
// loadPhotoData() reads (or re-reads) everything at once, so that a reader can
// work on a worker thread and hand its finished result to the interface.
class PhotoLibrary
{
public:
    enum class Type { IPhoto, Photos, Shotwell, Digikam };

    virtual ~PhotoLibrary() = default;

    // The reader for `type`; `path` is what a PhotoSource holds for it.
    static std::unique_ptr<PhotoLibrary> make(Type type, const QString &path);
    // "iphoto", "photos", "shotwell", "digikam" (command line, settings).
    static QString typeKey(Type type);
    // The name shown to the user.
    static QString typeName(Type type);
    static QString kindKey(PhotoAlbum::Kind kind);

    Type type() const { return m_type; }
    QString path() const { return m_path; }

    // False when the library cannot be read at all; error() says why.
    bool loadPhotoData();
    QString error() const { return m_error; }
    // What was left out while reading (pictures whose paths were refused, and
    // the like), one sentence each.
    QStringList problems() const { return m_problems; }

    const QList<PhotoAlbum> &albums() const { return m_albums; }
    QStringList allAlbums() const;
    // The pictures of the first album of that name; empty when there is none.
    QStringList photoPathsForAlbum(const QString &name) const;
    // The pictures shown before an album is chosen.
    QStringList libraryPaths() const { return m_libraryPaths; }

protected:
    PhotoLibrary(Type type, const QString &path)
        : m_type(type)
        , m_path(path)
    {
    }
    // Fills m_albums (and m_libraryPaths); false with m_error set on failure.
    virtual bool read() = 0;
    void addProblem(const QString &problem);
    // Notes a refused picture path once per reading (the count goes in the last line).
    void refusePath(const QString &path, const QString &why);

    QList<PhotoAlbum> m_albums;
    QStringList m_libraryPaths;
    QString m_error;

private:
    Type m_type;
    QString m_path;
    QStringList m_problems;
    int m_refused = 0;
};

// Making picture paths from what a library file says, without letting a
// damaged or hostile file point anywhere it likes.
namespace PhotoPaths {

// `path` made absolute and clean: a relative path is taken inside `root`.
// Empty (and `why` says so) when the text is empty, holds a NUL character,
// or climbs with ".." (no photo program writes that).
QString resolve(const QString &root, const QString &path, QString *why);

// The same for the file of a picture or video: empty too when its name is not
// that of one.
QString resolveMedia(const QString &root, const QString &path, QString *why);

} // namespace PhotoPaths

#pragma once

#include <QString>

// Finds the library folder of the program's first generation: the folder its
// preferences name ("LibraryRootPath"), else its application-support folder,
// each only when it holds the old store and the folder of record files. Both
// live under the user's Library folder (the home folder's "Library").
class Stashly1DBLocator
{
public:
    static inline const QString storeFileName = QStringLiteral("Stashly.xml");
    static inline const QString repositoryName = QStringLiteral("Repository");
    static inline const QString inboxName = QStringLiteral("StashInbox");
    // The first generation's preferences, named after its maker's identifier.
    static inline const QString preferencesFileName = QStringLiteral("com.tbx.Stashly.plist");
    static inline const QString libraryRootPathKey = QStringLiteral("LibraryRootPath");

    // The old library folder, or the empty text when there is none.
    static QString checkForPreviousStashly1Data();
    // Whether `folder` holds "Stashly.xml" and "Repository".
    static bool isOldLibraryFolder(const QString &folder);
    // The user's Library folder.
    static QString userLibraryDirectory();
};

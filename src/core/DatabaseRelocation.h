#pragma once

#include "core/PackageCopy.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class QThread;

// The Database pane's three ways to put the program on another library
// package: copy the library to a new folder and use it there, switch to
// another existing package, or go back to the default package. Each switch
// takes the inbox's sidebar favourite down first and puts it back for the
// package in use afterwards, then ends in changeDataStoreLocationFrom (the
// program relaunches on the new package). A copy that fails or is cancelled
// leaves nothing of itself behind and the program where it was.
//
// Plain state for the pane: whether a copy runs and how far it got.
class DatabaseRelocation : public QObject
{
    Q_OBJECT

public:
    // The name of a package made by copying.
    static inline const QString PackageName = QStringLiteral("Stashly Library.stashlyd");

    struct Host
    {
        // The open panel, showing `message`: the chosen folder, or empty when cancelled.
        std::function<QString(const QString &message)> chooseFolder;
        // The package in use.
        std::function<QString()> currentPackage;
        // Saves pending changes, so that the copy holds them.
        std::function<bool(QString *error)> saveChanges;
        // Unlocks the old package, names the new one in the settings, relaunches.
        std::function<void(const QString &oldPath, const QString &newPath)> changeDataStoreLocation;
    };
    // The running application delegate's package, save and switch; no panel.
    static Host applicationHost();

    explicit DatabaseRelocation(Host host, QObject *parent = nullptr);
    ~DatabaseRelocation() override;

    void setFileOperations(PackageCopy::FileOperations operations) { m_operations = std::move(operations); }

    QString currentPackage() const { return m_host.currentPackage ? m_host.currentPackage() : QString(); }
    bool isCopying() const { return m_thread != nullptr; }
    int progressValue() const { return m_progress; }
    int progressMaximum() const { return m_progressMaximum; }

    void copyAndMove();
    void chooseAnother();
    void resetToDefault();
    // Stops a running copy at the next entry; what was copied is removed.
    void cancelCopy() { m_cancel = true; }

    // The package a copy into `folder` makes, or none with the reason.
    static std::optional<QString> copyTarget(const QString &currentPackage, const QString &folder, QString *why);
    // The package to switch to when `chosen` is picked, or none with the reason.
    static std::optional<QString> chosenPackage(const QString &currentPackage, const QString &chosen, QString *why);
    static QString invalidPackageText();

    // What a switch took down, to be put back for the package in use after it.
    struct Publications
    {
        bool sidebar = false;
    };
    static Publications takeDownPublications();
    static void putBackPublications(const Publications &publications, const QString &packagePath);

signals:
    void stateChanged();
    // After a copy ends, before the switch (success) or after the alert (failure).
    void copyFinished(bool succeeded);

private:
    void finishCopy(const PackageCopy::Result &result, const QString &oldPath, const QString &newPath,
                    Publications publications);
    void switchPackage(const QString &oldPath, const QString &newPath);
    static void showCopyFailed(const QString &reason);

    Host m_host;
    PackageCopy::FileOperations m_operations = PackageCopy::FileOperations::standard();
    QThread *m_thread = nullptr;
    std::atomic<bool> m_cancel { false };
    int m_progress = 0;
    int m_progressMaximum = 1;
};

/*
 * Builds a drop's payload. For drags that may fetch, it hands the builder a callback that
 * downloads the dragged web addresses into the library's Temp folder and returns the local paths.
 * Drags from the program's own views, or drops with no package path, go to the plain builder.
 */
#include "ui/WebAddressDrops.h"

#include "base/MainQueue.h"
#include "base/TBXRunAlertPanel.h"
#include "navigation/DraggingDictionaryCreator.h"
#include "records/TBXFileExtractor.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

namespace WebAddressDrops {

bool fetchesFrom(const QObject *dragSource)
{
    // A null source means the drag came from outside the program.
    return !dragSource || DraggingDictionaryCreator::originOf(dragSource) == DraggingDictionaryCreator::Origin::WebView;
}

QVariantMap draggingDictionary(const QMimeData *data, const QObject *dragSource, const QString &packagePath)
{
    if (packagePath.isEmpty() || !fetchesFrom(dragSource))
        return DraggingDictionaryCreator::createDraggingDictionary(data, dragSource);
    const auto fetch = [packagePath](const QStringList &addresses) {
        // Only web addresses are fetched; other texts name no file to take.
        QStringList web;
        for (const QString &address : addresses)
            if (const QString scheme = QUrl(address).scheme();
                scheme == QLatin1String("http") || scheme == QLatin1String("https"))
                web.append(address);
        // When no address is http or https, no extractor is made and the Temp folder is not
        // touched.
        if (web.isEmpty())
            return QStringList();
        TBXFileExtractor extractor(QDir(packagePath).filePath(QStringLiteral("Temp")));
        const QStringList paths = extractor.extractFilesFromDraggedArrayOfURLStrings(web);
        // Each problem becomes one line of the single warning, and the paths that were fetched are
        // still returned.
        if (!extractor.problems().isEmpty())
            // Told after the drop, so that the dragging program is not kept waiting.
            MainQueue::async([problems = extractor.problems()] {
                TBXRunAlertPanel::runWarning(QCoreApplication::translate("WebAddressDrops", "No Picture"),
                                             problems.join(QLatin1Char('\n')),
                                             QCoreApplication::translate("WebAddressDrops", "OK"));
            });
        return paths;
    };
    return DraggingDictionaryCreator::createDraggingDictionary(data, dragSource, fetch);
}

} // namespace WebAddressDrops

// Opening documents and web pages with the desktop's default handler: the parts of the
// driver's shell dealings that need the GUI library.
#include "driver/fesystem.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool TFESystem::OpenDocument(const QString &target)
{
    // A local path (file or directory) becomes a file URL; anything else is an address.
    const QUrl url = QFileInfo::exists(target) || target.startsWith(QLatin1Char('/'))
                         ? QUrl::fromLocalFile(target)
                         : QUrl(target, QUrl::TolerantMode);
    QDesktopServices::openUrl(url);
    return true;
}

bool TFESystem::ShowHelp(const QString &keyword)
{
    return OpenDocument(HelpAddress(keyword));
}

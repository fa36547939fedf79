// Entry point of Quorvant Compiler Studio.
#include "settings/installroot.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvant Compiler Studio"));
    return GetInstallRoot().isEmpty() ? 1 : 0;
}

// The about box: built once, shown modally from Help > About.
#include "aboutform.h"

#include "appinfo.h"
#include "driver/fesystem.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About"));
    // No border icons: only the OK button closes it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    titleLabel = new QLabel(QString::fromLatin1(AppTitle), this);
    QFont f = titleLabel->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    titleLabel->setFont(f);
    versionLabel = new QLabel(QStringLiteral("Version ") + AppVersion(), this);
    // The site is a setting, so an installer's address shows here too.
    const QString site = TFESystem::WebSite();
    QString shown = QUrl(site).host();
    if (shown.isEmpty())
        shown = site;
    linkLabel = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                               .arg(site.toHtmlEscaped(), shown.toHtmlEscaped()),
                           this);
    linkLabel->setOpenExternalLinks(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::hide);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel, 0, Qt::AlignHCenter);
    layout->addWidget(versionLabel, 0, Qt::AlignHCenter);
    layout->addWidget(linkLabel, 0, Qt::AlignHCenter);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

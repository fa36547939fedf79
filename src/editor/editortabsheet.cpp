// The editor's tab page and its close button.
#include "editortabsheet.h"

#include "commandsmodule.h"

#include <QStyle>
#include <QTabBar>
#include <QToolButton>

TEditorTabSheet::TEditorTabSheet(QTabWidget *pages) : QWidget(nullptr), m_pages(pages)
{
    const QIcon icon = CommandsDataModule ? CommandsDataModule->EnabledImage(13) : QIcon();
    const int index = pages->addTab(this, icon, QString());
    auto *close = new QToolButton(pages->tabBar());
    close->setAutoRaise(true);
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setIconSize(QSize(10, 10));
    close->setToolTip(tr("Close"));
    connect(close, &QToolButton::clicked, this, &TEditorTabSheet::CloseClicked);
    // The button lives on the tab bar; it must go with this page.
    connect(this, &QObject::destroyed, close, &QObject::deleteLater);
    pages->tabBar()->setTabButton(index, QTabBar::RightSide, close);
    pages->setCurrentIndex(index);
}

TEditorTabSheet::~TEditorTabSheet()
{
    if (m_pages && m_pages->count() == 1 && m_pages->widget(0) == this)
        m_pages->hide();
}

int TEditorTabSheet::Index() const
{
    return m_pages ? m_pages->indexOf(const_cast<TEditorTabSheet *>(this)) : -1;
}

void TEditorTabSheet::SetCaption(const QString &caption)
{
    m_caption = caption;
    if (const int i = Index(); i >= 0) // a "&" in a file name is not a mnemonic
        m_pages->setTabText(i, QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void TEditorTabSheet::SetHint(const QString &hint)
{
    if (const int i = Index(); i >= 0)
        m_pages->setTabToolTip(i, hint);
}

QString TEditorTabSheet::Caption() const
{
    return m_caption;
}

QString TEditorTabSheet::Hint() const
{
    const int i = Index();
    return i >= 0 ? m_pages->tabToolTip(i) : QString();
}

void TEditorTabSheet::CloseClicked()
{
    if (m_onClose)
        m_onClose();
}

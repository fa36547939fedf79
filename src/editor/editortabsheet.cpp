// The editor's tab page and its close button.
#include "editortabsheet.h"

#include "commandsmodule.h"

#include <QStyle>
#include <QTabBar>
#include <QToolButton>

namespace
{

// How many batches are open on a page control.
constexpr const char *BatchDepth = "qvEditorPageBatch";

bool InBatch(const QTabWidget *pages)
{
    return pages && pages->property(BatchDepth).toInt() > 0;
}

// A "&" in a file name is not a mnemonic.
QString TabText(const QString &caption)
{
    return QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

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
    if (!InBatch(pages))
        pages->setCurrentIndex(index);
}

TEditorTabSheet::TBatch::TBatch(QTabWidget *pages) : m_pages(pages)
{
    if (m_pages)
        m_pages->setProperty(BatchDepth, m_pages->property(BatchDepth).toInt() + 1);
}

TEditorTabSheet::TBatch::~TBatch()
{
    if (!m_pages)
        return;
    const int depth = m_pages->property(BatchDepth).toInt() - 1;
    m_pages->setProperty(BatchDepth, depth);
    if (depth > 0)
        return;
    // The texts held back while the batch was open go onto the tabs in one pass.
    for (int i = 0; i < m_pages->count(); ++i) {
        auto *sheet = qobject_cast<TEditorTabSheet *>(m_pages->widget(i));
        if (!sheet || !sheet->m_textsPending)
            continue;
        sheet->m_textsPending = false;
        m_pages->setTabText(i, TabText(sheet->m_caption));
        m_pages->setTabToolTip(i, sheet->m_hint);
    }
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
    // Every text on a tab makes the tab bar measure all its tabs again at the next insertion;
    // inside a batch the texts wait for its end.
    if (InBatch(m_pages)) {
        m_textsPending = true;
        return;
    }
    if (const int i = Index(); i >= 0)
        m_pages->setTabText(i, TabText(caption));
}

void TEditorTabSheet::SetHint(const QString &hint)
{
    m_hint = hint;
    if (InBatch(m_pages)) {
        m_textsPending = true;
        return;
    }
    if (const int i = Index(); i >= 0)
        m_pages->setTabToolTip(i, hint);
}

QString TEditorTabSheet::Caption() const
{
    return m_caption;
}

QString TEditorTabSheet::Hint() const
{
    return m_hint;
}

void TEditorTabSheet::CloseClicked()
{
    if (m_onClose)
        m_onClose();
}

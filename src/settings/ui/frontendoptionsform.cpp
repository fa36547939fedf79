// The Options dialog: its pages, reading the settings store into the controls, and OK writing
// them back to qmtFE.ini and the compiler configuration file.
#include "frontendoptionsform.h"

#include "common/exceptions.h"
#include "common/filefilter.h"
#include "common/userdialogs.h"
#include "feutils/feutils.h"
#include "settings/ui/listboxhelpers.h"
#include "settings/feconfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

QPushButton *Button(const QString &caption, const QString &accessible, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setAccessibleName(accessible);
    // No button built here turns into the default, so Enter in a field goes to OK, the only
    // default button.
    b->setAutoDefault(false);
    return b;
}

QLineEdit *Edit(const char *name, const QString &accessible, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAccessibleName(accessible);
    return e;
}

QListWidget *List(const QString &accessible, QWidget *parent, bool multi = false)
{
    auto *l = new QListWidget(parent);
    l->setAccessibleName(accessible);
    // Multiple selection is used only by the library pages, so several libraries can move in one
    // click.
    l->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection
                              : QAbstractItemView::SingleSelection);
    return l;
}

QStringList Texts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The list is cleared first, so calling this again replaces the entries. The editable flag is
// needed for the path lists, whose edit triggers act only on items that carry it.
void SetTexts(QListWidget *list, const QStringList &items, bool editable = false)
{
    list->clear();
    for (const QString &s : items) {
        auto *item = new QListWidgetItem(s, list);
        if (editable)
            item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

// A list with its buttons stacked on the right.
QGroupBox *ListGroup(const QString &title, QListWidget *list, const QList<QPushButton *> &buttons,
                     QWidget *parent)
{
    // The list takes the spare width. The stretch after the buttons keeps them at the top of the
    // column.
    auto *box = new QGroupBox(title, parent);
    auto *side = new QVBoxLayout;
    for (QPushButton *b : buttons)
        side->addWidget(b);
    side->addStretch();
    auto *row = new QHBoxLayout(box);
    row->addWidget(list, 1);
    row->addLayout(side);
    return box;
}

// The values a compiler configuration file sets, copied so that a file lacking some forms
// leaves those as they were.
void CopyCompilerConfig(const TFEConfig &from, TFEConfig &to)
{
    to.qmtConfigFile = from.qmtConfigFile;
    to.home = from.home;
    to.includePaths = from.includePaths;
    to.libraryPaths = from.libraryPaths;
    to.defaultLibs = from.defaultLibs;
    to.webLibs = from.webLibs;
    to.debugLevel = from.debugLevel;
    to.phpExtensions = from.phpExtensions;
    // Clearing first means keys absent from the source do not survive: if the target holds A and B
    // and the source holds only B, the target ends with B alone.
    to.iniSettings.Clear();
    for (const QString &key : from.iniSettings.Keys())
        to.iniSettings.SetValue(key, from.iniSettings.Value(key));
}

// What OK changes in the store, kept so that an OK that fails can put it back.
struct TStoreState {
    // Captures the fields saveToFEConfig writes into the store, a copy of the settings-file
    // object, and the compiler-file values. RestoreInto can then put back the values in memory and
    // the content that UpdateFile writes out.
    explicit TStoreState(const TFEConfig &c)
        : qmtBinary(c.qmtBinary), qmttagsBinary(c.qmttagsBinary),
          defaultProjectDir(c.defaultProjectDir), splashEnabled(c.splashEnabled),
          backupsEnabled(c.backupsEnabled), saveWorkspace(c.saveWorkspace),
          tagsEnabled(c.tagsEnabled), debuggerEnabled(c.debuggerEnabled),
          xmlExtensions(c.xmlExtensions), htmlExtensions(c.htmlExtensions),
          settingsFile(c.settingsFile)
    {
        CopyCompilerConfig(c, compiler);
    }
    void RestoreInto(TFEConfig &c) const
    {
        c.qmtBinary = qmtBinary;
        c.qmttagsBinary = qmttagsBinary;
        c.defaultProjectDir = defaultProjectDir;
        c.splashEnabled = splashEnabled;
        c.backupsEnabled = backupsEnabled;
        c.saveWorkspace = saveWorkspace;
        c.tagsEnabled = tagsEnabled;
        c.debuggerEnabled = debuggerEnabled;
        c.xmlExtensions = xmlExtensions;
        c.htmlExtensions = htmlExtensions;
        c.settingsFile = settingsFile;
        CopyCompilerConfig(compiler, c);
    }
    QString qmtBinary, qmttagsBinary, defaultProjectDir;
    bool splashEnabled, backupsEnabled, saveWorkspace, tagsEnabled, debuggerEnabled;
    QStringList xmlExtensions, htmlExtensions;
    TIniFile settingsFile;
    TFEConfig compiler;
};

} // namespace

// Every page must exist before the event filter is installed and before readFromFEConfig fills the
// controls. The library pages receive member pointers by reference and set them as they build.
TFrontEndOptionsForm::TFrontEndOptionsForm(TFEConfig *config, QWidget *parent)
    : QDialog(parent), m_config(config)
{
    setObjectName(QStringLiteral("FrontEndOptionsForm"));
    setWindowTitle(QStringLiteral("Options"));
    pageControl = new QTabWidget(this);
    pageControl->setAccessibleName(QStringLiteral("Options pages"));
    pageControl->addTab(CreateGeneralPage(), QStringLiteral("General"));
    pageControl->addTab(CreateCompilerPage(), QStringLiteral("Compiler"));
    pageControl->addTab(CreateExtensionsPage(), QStringLiteral("File Extensions"));
    pageControl->addTab(CreatePathsPage(), QStringLiteral("Paths"));
    pageControl->addTab(CreateLibraryPage(QStringLiteral("Default Build Libraries"), lbAvailLibs,
                                          lbDefaultLibs, bRefreshLibs, bAddLib, bRemoveLib),
                        QStringLiteral("Libraries"));
    pageControl->addTab(CreateLibraryPage(QStringLiteral("Web Application Libraries"),
                                          lbAvailWebLibs, lbWebLibs, bRefreshWebLibs, bAddWebLib,
                                          bRemoveWebLib),
                        QStringLiteral("Web Applications"));
    pageControl->addTab(CreateIniPage(), QStringLiteral("INI Settings"));
    // The tab is hidden but still built, so its lists are filled and saved like those on the other
    // pages.
    pageControl->setTabVisible(pgWeb, false);

    bOK = new QPushButton(QStringLiteral("&OK"), this);
    bOK->setDefault(true);
    bCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    bCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pageControl);
    layout->addLayout(buttons);
    connect(bOK, &QPushButton::clicked, this, &TFrontEndOptionsForm::bOKClick);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The filter watches for focus leaving the configuration-file field, which is when a typed
    // file name is taken up.
    edConfigFile->installEventFilter(this);
    readFromFEConfig();
}

TFrontEndOptionsForm::~TFrontEndOptionsForm() = default;

QWidget *TFrontEndOptionsForm::CreateGeneralPage()
{
    auto *page = new QWidget;
    auto *defaults = new QGroupBox(QStringLiteral("Project Defaults"), page);
    edProjectDir = Edit("edProjectDir", QStringLiteral("Project Directory"), defaults);
    bBrowseProjectDir = Button(QStringLiteral("Browse..."),
                               QStringLiteral("Browse for the project directory"), defaults);
    auto *g1 = new QGridLayout(defaults);
    g1->addWidget(new QLabel(QStringLiteral("Project Directory")), 0, 0);
    g1->addWidget(edProjectDir, 0, 1);
    g1->addWidget(bBrowseProjectDir, 0, 2);
    auto *conf = new QGroupBox(QStringLiteral("Compiler Configuration File"), page);
    edConfigFile = Edit("edConfigFile", QStringLiteral("Compiler configuration file"), conf);
    bBrowseConfig = Button(QStringLiteral("Browse..."),
                           QStringLiteral("Browse for the configuration file"), conf);
    auto *g2 = new QGridLayout(conf);
    g2->addWidget(new QLabel(QStringLiteral("qmt.conf")), 0, 0);
    g2->addWidget(edConfigFile, 0, 1);
    g2->addWidget(bBrowseConfig, 0, 2);
    auto *options = new QGroupBox(QStringLiteral("Options"), page);
    cbSplash = new QCheckBox(QStringLiteral("Show Splash Screen"), options);
    cbBackups = new QCheckBox(QStringLiteral("Create backups"), options);
    cbWorkspace = new QCheckBox(QStringLiteral("Remember workspace"), options);
    auto *v = new QVBoxLayout(options);
    for (QCheckBox *c : {cbSplash, cbBackups, cbWorkspace})
        v->addWidget(c);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(defaults);
    layout->addWidget(conf);
    layout->addWidget(options);
    layout->addStretch();
    connect(bBrowseProjectDir, &QPushButton::clicked, this,
            [this] { BrowseDirectory(edProjectDir); });
    // A file picked through Browse is taken up at once, without waiting for focus to leave the
    // field.
    connect(bBrowseConfig, &QPushButton::clicked, this, [this] {
        BrowseFile(edConfigFile, QStringLiteral("QMT Config File (*.conf)|*.conf"));
        ConfigFileExit();
    });
    return page;
}

QWidget *TFrontEndOptionsForm::CreateCompilerPage()
{
    auto *page = new QWidget;
    auto *programs = new QGroupBox(QStringLiteral("Compiler Programs"), page);
    edCompiler = Edit("edCompiler", QStringLiteral("Compiler"), programs);
    edTagger = Edit("edTagger", QStringLiteral("Tagger"), programs);
    bBrowseCompiler =
        Button(QStringLiteral("Browse..."), QStringLiteral("Browse for the compiler"), programs);
    bBrowseTagger =
        Button(QStringLiteral("Browse..."), QStringLiteral("Browse for the tagger"), programs);
    bTestSettings =
        Button(QStringLiteral("Test Settings"), QStringLiteral("Test Settings"), programs);
    auto *g = new QGridLayout(programs);
    g->addWidget(new QLabel(QStringLiteral("Compiler")), 0, 0);
    g->addWidget(edCompiler, 0, 1);
    g->addWidget(bBrowseCompiler, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Tagger")), 1, 0);
    g->addWidget(edTagger, 1, 1);
    g->addWidget(bBrowseTagger, 1, 2);
    g->addWidget(bTestSettings, 2, 2);
    auto *general = new QGroupBox(QStringLiteral("General Options"), page);
    seDebugLevel = new QSpinBox(general);
    seDebugLevel->setObjectName(QStringLiteral("seDebugLevel"));
    seDebugLevel->setAccessibleName(QStringLiteral("Debug Level"));
    // The control accepts only debug levels 0, 1 and 2.
    seDebugLevel->setRange(0, 2);
    cbTagging = new QCheckBox(QStringLiteral("          Enable Tagging"), general);
    cbDebugging = new QCheckBox(QStringLiteral("          Enable Debugging"), general);
    auto *g2 = new QGridLayout(general);
    g2->addWidget(new QLabel(QStringLiteral("Debug Level")), 0, 0);
    g2->addWidget(seDebugLevel, 0, 1);
    g2->addWidget(cbTagging, 1, 0, 1, 2);
    g2->addWidget(cbDebugging, 2, 0, 1, 2);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(programs);
    layout->addWidget(general);
    layout->addStretch();
    // An empty filter makes BrowseFile set none, so any file can be picked.
    connect(bBrowseCompiler, &QPushButton::clicked, this, [this] { BrowseFile(edCompiler, {}); });
    connect(bBrowseTagger, &QPushButton::clicked, this, [this] { BrowseFile(edTagger, {}); });
    connect(bTestSettings, &QPushButton::clicked, this, &TFrontEndOptionsForm::bTestSettingsClick);
    return page;
}

QWidget *TFrontEndOptionsForm::CreateExtensionsPage()
{
    auto *page = new QWidget;
    lbPHPExt = List(QStringLiteral("PHP Extensions"), page);
    lbXMLExt = List(QStringLiteral("XML Extensions"), page);
    lbHTMLExt = List(QStringLiteral("HTML Extensions"), page);
    bAddPHP = Button(QStringLiteral("Add"), QStringLiteral("Add a PHP extension"), page);
    bRemovePHP = Button(QStringLiteral("Remove"), QStringLiteral("Remove the PHP extension"), page);
    bAssociate = Button(QStringLiteral("Associate"), QStringLiteral("Associate"), page);
    bDisassociate = Button(QStringLiteral("Disassociate"), QStringLiteral("Disassociate"), page);
    bAddXML = Button(QStringLiteral("Add"), QStringLiteral("Add an XML extension"), page);
    bRemoveXML = Button(QStringLiteral("Remove"), QStringLiteral("Remove the XML extension"), page);
    bAddHTML = Button(QStringLiteral("Add"), QStringLiteral("Add an HTML extension"), page);
    bRemoveHTML =
        Button(QStringLiteral("Remove"), QStringLiteral("Remove the HTML extension"), page);
    auto *layout = new QHBoxLayout(page);
    layout->addWidget(ListGroup(QStringLiteral("PHP Extensions"), lbPHPExt,
                                {bAddPHP, bRemovePHP, bAssociate, bDisassociate}, page));
    layout->addWidget(
        ListGroup(QStringLiteral("XML Extensions"), lbXMLExt, {bAddXML, bRemoveXML}, page));
    layout->addWidget(
        ListGroup(QStringLiteral("HTML Extensions"), lbHTMLExt, {bAddHTML, bRemoveHTML}, page));
    // Each list gets its own pair of handlers, which capture that list's pointer, so one routine
    // serves all three lists.
    const auto wire = [this](QPushButton *add, QPushButton *remove, QListWidget *list) {
        connect(add, &QPushButton::clicked, this, [this, list] { AddExtension(list); });
        connect(remove, &QPushButton::clicked, this, [this, list] { RemoveExtension(list); });
    };
    wire(bAddPHP, bRemovePHP, lbPHPExt);
    wire(bAddXML, bRemoveXML, lbXMLExt);
    wire(bAddHTML, bRemoveHTML, lbHTMLExt);
    // Both buttons act on the PHP extensions as the list shows them now, before OK has saved them.
    connect(bAssociate, &QPushButton::clicked, this, [this] { AssociateClick(true); });
    connect(bDisassociate, &QPushButton::clicked, this, [this] { AssociateClick(false); });
    return page;
}

QWidget *TFrontEndOptionsForm::CreatePathsPage()
{
    auto *page = new QWidget;
    auto *group = new QGroupBox(QStringLiteral("Paths"), page);
    edHome = Edit("edHome", QStringLiteral("Home"), group);
    bBrowseHome =
        Button(QStringLiteral("Browse..."), QStringLiteral("Browse for the home directory"), group);
    lbInclude = List(QStringLiteral("Include paths"), group);
    lbLibrary = List(QStringLiteral("Library paths"), group);
    // Double-click or the edit key edits an entry. This works only on items flagged editable, as
    // SetTexts and addDir make them.
    for (QListWidget *l : {lbInclude, lbLibrary})
        l->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    bAddInclude = Button(QStringLiteral("Add..."), QStringLiteral("Add an include path"), group);
    bRemoveInclude =
        Button(QStringLiteral("Remove"), QStringLiteral("Remove the include path"), group);
    bAddLibrary = Button(QStringLiteral("Add..."), QStringLiteral("Add a library path"), group);
    bRemoveLibrary =
        Button(QStringLiteral("Remove"), QStringLiteral("Remove the library path"), group);
    auto *home = new QHBoxLayout;
    home->addWidget(new QLabel(QStringLiteral("Home")));
    home->addWidget(edHome, 1);
    home->addWidget(bBrowseHome);
    auto *v = new QVBoxLayout(group);
    v->addLayout(home);
    v->addWidget(
        ListGroup(QStringLiteral("Include"), lbInclude, {bAddInclude, bRemoveInclude}, group));
    v->addWidget(
        ListGroup(QStringLiteral("Library"), lbLibrary, {bAddLibrary, bRemoveLibrary}, group));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(group);
    connect(bBrowseHome, &QPushButton::clicked, this, [this] { BrowseDirectory(edHome); });
    // A cancelled dialog returns an empty name, and nothing is added.
    const auto addDir = [this](QListWidget *list) {
        const QString dir = UserDialogs().SelectDirectory(QStringLiteral("Select Directory"), {});
        if (!dir.isEmpty()) {
            auto *item = new QListWidgetItem(dir, list);
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
    };
    // Each handler holds its own copy of addDir.
    connect(bAddInclude, &QPushButton::clicked, this, [=, this] { addDir(lbInclude); });
    connect(bAddLibrary, &QPushButton::clicked, this, [=, this] { addDir(lbLibrary); });
    connect(bRemoveInclude, &QPushButton::clicked, this,
            [this] { DeleteSelectedItems(lbInclude); });
    connect(bRemoveLibrary, &QPushButton::clicked, this,
            [this] { DeleteSelectedItems(lbLibrary); });
    return page;
}

QWidget *TFrontEndOptionsForm::CreateLibraryPage(const QString &title, QListWidget *&available,
                                                 QListWidget *&chosen, QPushButton *&refresh,
                                                 QPushButton *&add, QPushButton *&remove)
{
    auto *page = new QWidget;
    auto *group = new QGroupBox(title, page);
    available = List(QStringLiteral("Available libraries"), group, true);
    chosen = List(QStringLiteral("Chosen libraries"), group, true);
    refresh = Button(QStringLiteral("Refresh"), QStringLiteral("Refresh the libraries"), group);
    add = Button(QStringLiteral("Add >>"), QStringLiteral("Add library"), group);
    remove = Button(QStringLiteral("<< Remove"), QStringLiteral("Remove library"), group);
    auto *left = new QVBoxLayout;
    left->addWidget(available);
    left->addWidget(refresh);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addStretch();
    auto *row = new QHBoxLayout(group);
    row->addLayout(left, 1);
    row->addLayout(middle);
    row->addWidget(chosen, 1);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(group);
    connect(refresh, &QPushButton::clicked, this, &TFrontEndOptionsForm::RefreshLibraries);
    // The handlers capture the widget pointers by value. Add moves the selection from available to
    // chosen, and Remove moves it back.
    QListWidget *a = available, *c = chosen;
    connect(add, &QPushButton::clicked, this, [a, c] { MoveSelectedItems(a, c); });
    connect(remove, &QPushButton::clicked, this, [a, c] { MoveSelectedItems(c, a); });
    return page;
}

QWidget *TFrontEndOptionsForm::CreateIniPage()
{
    auto *page = new QWidget;
    // Two columns, key and value, starting with no rows. ShowCompilerConfig fills them.
    gridIni = new QTableWidget(0, 2, page);
    gridIni->setObjectName(QStringLiteral("gridIni"));
    gridIni->setAccessibleName(QStringLiteral("INI Settings"));
    gridIni->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Value")});
    gridIni->horizontalHeader()->setStretchLastSection(true);
    // Rows can be dragged into a new order, and saveToFEConfig stores them in the order shown.
    gridIni->verticalHeader()->setSectionsMovable(true);
    bNewOption = Button(QStringLiteral("New Option"), QStringLiteral("New Option"), page);
    bRemoveOption = Button(QStringLiteral("Remove Option"), QStringLiteral("Remove Option"), page);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bNewOption);
    buttons->addWidget(bRemoveOption);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(gridIni);
    layout->addLayout(buttons);
    connect(bNewOption, &QPushButton::clicked, this,
            [this] { gridIni->insertRow(gridIni->rowCount()); });
    // Removes the row of the current cell (a button that did nothing would only mislead).
    connect(bRemoveOption, &QPushButton::clicked, this, [this] {
        if (gridIni->currentRow() >= 0)
            gridIni->removeRow(gridIni->currentRow());
    });
    return page;
}

void TFrontEndOptionsForm::BrowseFile(QLineEdit *edit, const QString &filter)
{
    TFileDialogRequest request;
    request.caption = QStringLiteral("Open");
    // The dialog opens in the directory of the current entry.
    request.directory = QFileInfo(edit->text()).absolutePath();
    if (!filter.isEmpty())
        request.filter = QtFileFilter(filter);
    const QStringList files = UserDialogs().OpenFileNames(request);
    // Only the first chosen file is used. A cancelled dialog leaves the field unchanged.
    if (!files.isEmpty())
        edit->setText(files.constFirst());
}

void TFrontEndOptionsForm::BrowseDirectory(QLineEdit *edit)
{
    const QString dir =
        UserDialogs().SelectDirectory(QStringLiteral("Select Directory"), edit->text());
    if (!dir.isEmpty())
        edit->setText(dir);
}

void TFrontEndOptionsForm::readFromFEConfig()
{
    // Dropping any pending configuration makes ShownCompilerConfig fall back to the store, so the
    // compiler controls are refilled from the store as well.
    m_pendingConfig.reset();
    const TFEConfig &c = *m_config;
    edProjectDir->setText(c.defaultProjectDir);
    cbSplash->setChecked(c.splashEnabled);
    cbBackups->setChecked(c.backupsEnabled);
    cbWorkspace->setChecked(c.saveWorkspace);
    edCompiler->setText(c.qmtBinary);
    edTagger->setText(c.qmttagsBinary);
    cbTagging->setChecked(c.tagsEnabled);
    cbDebugging->setChecked(c.debuggerEnabled);
    SetTexts(lbXMLExt, c.xmlExtensions);
    SetTexts(lbHTMLExt, c.htmlExtensions);
    ShowCompilerConfig(c);
}

const TFEConfig &TFrontEndOptionsForm::ShownCompilerConfig() const
{
    // A configuration read from a newly chosen file takes precedence over the store until OK saves
    // it or the controls are reloaded.
    return m_pendingConfig ? *m_pendingConfig : *m_config;
}

QString TFrontEndOptionsForm::ShownConfigFile() const
{
    return ShownCompilerConfig().qmtConfigFile;
}

void TFrontEndOptionsForm::ShowCompilerConfig(const TFEConfig &c)
{
    edConfigFile->setText(c.qmtConfigFile);
    seDebugLevel->setValue(c.debugLevel);
    SetTexts(lbPHPExt, c.phpExtensions);
    edHome->setText(c.home);
    SetTexts(lbInclude, c.includePaths, true);
    SetTexts(lbLibrary, c.libraryPaths, true);
    SetTexts(lbDefaultLibs, c.defaultLibs);
    SetTexts(lbWebLibs, c.webLibs);
    // Clearing to zero rows first deletes the old items, so no stale cells remain when the row
    // count is set again.
    gridIni->setRowCount(0);
    const QStringList keys = c.iniSettings.Keys();
    gridIni->setRowCount(int(keys.size()));
    for (int i = 0; i < keys.size(); ++i) {
        gridIni->setItem(i, 0, new QTableWidgetItem(keys.at(i)));
        gridIni->setItem(i, 1, new QTableWidgetItem(c.iniSettings.Value(keys.at(i))));
    }
    // The available-library lists are rebuilt last. They depend on the library paths and the
    // chosen lists filled just above.
    RefreshLibraries();
}

void TFrontEndOptionsForm::RefreshLibraries()
{
    QStringList names;
    // The names come from the library paths as the list shows them and from the home of the shown
    // configuration, not from the text in the Home field.
    ListLibraries(Texts(lbLibrary), ShownCompilerConfig().home, names, m_config->runtimeLibraries);
    const auto fill = [&](QListWidget *available, const QListWidget *chosen) {
        const QStringList taken = Texts(chosen);
        available->clear();
        for (const QString &n : names) {
            // Names already chosen, and repeats, are skipped: names [a, b, a] with b chosen leave
            // [a] available.
            if (!taken.contains(n) && available->findItems(n, Qt::MatchExactly).isEmpty())
                available->addItem(n);
        }
    };
    fill(lbAvailLibs, lbDefaultLibs);
    fill(lbAvailWebLibs, lbWebLibs);
}

void TFrontEndOptionsForm::saveToFEConfig()
{
    TFEConfig &c = *m_config;
    c.qmtBinary = edCompiler->text();
    c.qmttagsBinary = edTagger->text();
    c.qmtConfigFile = edConfigFile->text();
    c.defaultProjectDir = edProjectDir->text();
    c.splashEnabled = cbSplash->isChecked();
    c.backupsEnabled = cbBackups->isChecked();
    c.saveWorkspace = cbWorkspace->isChecked();
    c.tagsEnabled = cbTagging->isChecked();
    c.debuggerEnabled = cbDebugging->isChecked();
    c.home = edHome->text();
    c.includePaths = Texts(lbInclude);
    c.libraryPaths = Texts(lbLibrary);
    c.defaultLibs = Texts(lbDefaultLibs);
    c.webLibs = Texts(lbWebLibs);
    c.debugLevel = seDebugLevel->value();
    c.phpExtensions = Texts(lbPHPExt);
    c.xmlExtensions = Texts(lbXMLExt);
    c.htmlExtensions = Texts(lbHTMLExt);
    // qmtFE.ini is written before the compiler file. If a later step throws, the store has already
    // changed, which is why bOKClick restores it.
    c.SaveSettings();
    c.PublishExtensionLists();
    c.iniSettings.Clear();
    // Rows in the order shown, which the user may have changed by moving them.
    for (int visual = 0; visual < gridIni->rowCount(); ++visual) {
        // The visual position is mapped to the logical row that holds the items, so dragged rows
        // keep their shown order.
        const int row = gridIni->verticalHeader()->logicalIndex(visual);
        const QTableWidgetItem *key = gridIni->item(row, 0);
        const QTableWidgetItem *value = gridIni->item(row, 1);
        // Rows with no key item or an empty key are dropped. A row with no value item stores an
        // empty value.
        if (key && !key->text().isEmpty())
            c.iniSettings.SetValue(key->text(), value ? value->text() : QString());
    }
    c.WriteCompilerConfig();
    // The pending configuration is dropped only after every write has succeeded.
    m_pendingConfig.reset();
}

bool TFrontEndOptionsForm::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the field for Cancel, or by closing the dialog, is no choice of another file.
    if (watched == edConfigFile && event->type() == QEvent::FocusOut && !m_closing &&
        QApplication::focusWidget() != bCancel)
        ConfigFileExit();
    // The event is always passed on, so focus handling continues as usual.
    return QDialog::eventFilter(watched, event);
}

void TFrontEndOptionsForm::done(int result)
{
    // The flag covers the focus-out events sent while the dialog hides, so closing never offers to
    // switch files.
    m_closing = true;
    QDialog::done(result);
    m_closing = false;
}

void TFrontEndOptionsForm::ConfigFileExit()
{
    const QString text = edConfigFile->text();
    const QString shown = ShownConfigFile();
    // Nothing happens when the name is unchanged or does not name an existing file.
    if (text == shown || !QFileInfo(text).isFile())
        return;
    if (!shown.isEmpty() &&
        UserDialogs().MessageBox(TMsgKind::Warning, QString(),
                                 QString::fromLatin1(MsgNewConfigFile), mbYesNo, mrNo) != mrYes) {
        // When the user declines, the field goes back to the file that was shown.
        edConfigFile->setText(shown);
        return;
    }
    auto pending = std::make_unique<TFEConfig>();
    // The new configuration starts from the store's compiler values, so forms the new file lacks
    // keep those values.
    CopyCompilerConfig(*m_config, *pending);
    pending->qmtConfigFile = text;
    try {
        pending->ReadCompilerConfig();
    } catch (const Exception &e) {
        ShowError(e.message()); // the forms read before the fault still count
    }
    // Every control comes from the store again, the compiler's values from the new file.
    readFromFEConfig();
    // This comes after readFromFEConfig because that call drops any pending configuration. Edits
    // on the other pages are discarded by the reload.
    m_pendingConfig = std::move(pending);
    ShowCompilerConfig(*m_pendingConfig);
}

void TFrontEndOptionsForm::bTestSettingsClick()
{
    const QString compiler = edCompiler->text();
    const auto invalid = [this] {
        UserDialogs().MessageBox(TMsgKind::Warning, QString(), QString::fromLatin1(MsgBadCompiler),
                                 mbOK, mrOK);
        pageControl->setCurrentIndex(pgCompiler);
        edCompiler->setFocus();
    };
    // A missing or non-file path is rejected before the compiler is asked anything.
    if (compiler.isEmpty() || !QFileInfo(compiler).isFile())
        return invalid();
    // An unset query function, or an empty answer from the program, counts the same as an invalid
    // compiler.
    const QString answer = VersionQuery ? VersionQuery(compiler) : QString();
    if (answer.isEmpty())
        return invalid();
    UserDialogs().MessageBox(TMsgKind::Information, QString(),
                             QString::fromLatin1(MsgCompilerSaid).arg(answer), mbOK, mrOK);
}

void TFrontEndOptionsForm::AddExtension(QListWidget *list)
{
    QString answer;
    if (!UserDialogs().InputBox(QStringLiteral("New Extension"),
                                QStringLiteral("Enter New Extension"), answer) ||
        answer.isEmpty())
        return;
    extensionsChanged = true;
    // One leading dot is stripped, so ".inc" is stored as "inc".
    if (answer.startsWith(QLatin1Char('.')))
        answer.remove(0, 1);
    list->addItem(answer);
}

void TFrontEndOptionsForm::RemoveExtension(QListWidget *list)
{
    // The current row must also be selected, so a row that only has focus is left alone.
    if (list->currentRow() < 0 || !list->currentItem()->isSelected())
        return;
    delete list->takeItem(list->currentRow());
    extensionsChanged = true;
}

void TFrontEndOptionsForm::AssociateClick(bool associate)
{
    const char *question = associate ? MsgAssociate : MsgDisassociate;
    // The question defaults to Cancel. Only Yes goes on.
    if (UserDialogs().MessageBox(TMsgKind::Warning, QString(), QString::fromLatin1(question),
                                 mbYesCancel, mrCancel) != mrYes)
        return;
    if (AssociateExtensions)
        AssociateExtensions(Texts(lbPHPExt), associate);
}

void TFrontEndOptionsForm::bOKClick()
{
    // A file name typed but not yet taken up is handled before anything is saved, so OK can switch
    // configuration files too.
    ConfigFileExit();
    // The store is captured before saveToFEConfig changes it. This capture is what the catch block
    // restores.
    const TStoreState before(*m_config);
    try {
        saveToFEConfig();
    } catch (const Exception &e) {
        // Nothing of the failed OK stays: the store, and qmtFE.ini if it was already written,
        // go back to what they were; the dialog stays open with the user's entries.
        before.RestoreInto(*m_config);
        // The restored extension lists are published again, and qmtFE.ini is rewritten from the
        // restored settings object.
        m_config->PublishExtensionLists();
        try {
            m_config->settingsFile.UpdateFile();
        } catch (const Exception &) {
            // The same file just failed; its first message is the one shown.
        }
        ShowError(e.message());
        return;
    }
    // The flag tells hideEvent that this close was an accepted OK, so the controls are not
    // reloaded.
    m_config->optionsAccepted = true;
    if (extensionsChanged) {
        UserDialogs().MessageBox(TMsgKind::Warning, QString(),
                                 QString::fromLatin1(MsgEditorsNotAffected), mbOK, mrOK);
    }
    // The flag is reset so the notice appears only once for each set of extension changes.
    extensionsChanged = false;
    accept();
}

void TFrontEndOptionsForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Hides sent by the window system are ignored. Only the dialog closing itself reloads or keeps
    // the controls.
    if (event->spontaneous())
        return;
    if (m_config->optionsAccepted)
        m_config->optionsAccepted = false;
    else
        readFromFEConfig(); // Cancel: every edit is dropped
}

// The Project Properties dialog's window: its pages and controls, with their captions and
// accessible names. The behaviour behind them is in projectpropslogic.cpp.
#include "projectpropsform.h"

#include "common/userdialogs.h"
#include "settings/ui/listboxhelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{

// Makes a push button whose accessible name falls back to its caption when none is given.
// Auto-default is off, so a focused button does not take Enter away from the dialog's default OK
// button.
QPushButton *Button(const QString &caption, QWidget *parent, const QString &accessible = {})
{
    auto *b = new QPushButton(caption, parent);
    b->setAccessibleName(accessible.isEmpty() ? caption : accessible);
    b->setAutoDefault(false);
    return b;
}

// Makes a line edit with the given object name and accessible name; name is read as Latin-1 text.
QLineEdit *Edit(const char *name, const QString &accessible, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAccessibleName(accessible);
    return e;
}

// Makes a list whose selection mode follows multi: extended selection (Shift and Ctrl ranges) when
// true, one item at a time when false.
QListWidget *List(const char *name, const QString &accessible, QWidget *parent, bool multi)
{
    auto *l = new QListWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAccessibleName(accessible);
    l->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection
                              : QAbstractItemView::SingleSelection);
    return l;
}

// A labelled edit with a browse button on one grid row.
void EditRow(QGridLayout *grid, int row, const QString &caption, QLineEdit *edit,
             QPushButton *browse)
{
    // The label is created without a parent, and adding it to the grid reparents it to the grid's
    // widget. The buddy ties the label to the edit it names.
    auto *label = new QLabel(caption);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    // With no browse button, column 2 of the row stays empty.
    if (browse)
        grid->addWidget(browse, row, 2);
}

} // namespace

// The captions are listed in the order of the TProjectType codes, Console at 0 through CGI at 5,
// so a caption's position in the combo box matches its code. Inserting or reordering entries
// breaks that match.
QStringList TProjectPropsForm::ProjectTypeNames()
{
    return {QStringLiteral("Console Application"),
            QStringLiteral("Desktop GUI Application (PHP-GTK)"),
            QStringLiteral("Library"),
            QStringLiteral("Compiled Web Application (FastCGI)"),
            QStringLiteral("Stand Alone Web Application (Ambleport)"),
            QStringLiteral("Normal CGI Web Application")};
}

// Builds every page, then the OK and Cancel row, and fills the controls from the project last.
TProjectPropsForm::TProjectPropsForm(TProjectProp *project, TFEConfig *config, QWidget *parent)
    : QDialog(parent), m_project(project), m_config(config)
{
    setObjectName(QStringLiteral("ProjectPropsForm"));
    setWindowTitle(QStringLiteral("Project Properties"));
    pageControl = new QTabWidget(this);
    pageControl->setObjectName(QStringLiteral("pageControl"));
    pageControl->setAccessibleName(QStringLiteral("Project properties pages"));
    // The Create functions assign the member controls as they build them, so all of them must run
    // before the event filters and LoadControls below touch those members.
    pageControl->addTab(CreateOptionsPage(), QStringLiteral("Project Options"));
    pageControl->addTab(CreateFilesPage(), QStringLiteral("Project Files"));
    pageControl->addTab(CreateCompilerPage(), QStringLiteral("Compiler Options"));
    // Library Creation and Web Application are added as empty pages and hidden at once rather than
    // left out, so the tabs after them keep their positions in pageControl.
    pageControl->addTab(new QWidget, QStringLiteral("Library Creation"));
    pageControl->addTab(new QWidget, QStringLiteral("Web Application"));
    pageControl->addTab(CreateSearchPathsPage(), QStringLiteral("Search Paths"));
    pageControl->addTab(CreateLibrariesPage(), QStringLiteral("Libraries"));
    pageControl->addTab(CreateAmbleportPage(), QStringLiteral("Ambleport Application"));
    pageControl->addTab(CreateRequiredPage(), QStringLiteral("Required Projects"));
    // setTabVisible takes tab indexes, so pgLibraryCreation and pgWeb must match the positions of
    // those two pages in the addTab order above.
    pageControl->setTabVisible(pgLibraryCreation, false);
    pageControl->setTabVisible(pgWeb, false);

    // OK is the dialog's default button, so Enter in any edit confirms through bOKClick.
    bOK = new QPushButton(QStringLiteral("&OK"), this);
    bOK->setDefault(true);
    bCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    // Cancel must not become the default button when it has focus; Enter keeps going to OK.
    bCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pageControl);
    layout->addLayout(buttons);

    connect(bOK, &QPushButton::clicked, this, &TProjectPropsForm::bOKClick);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The form receives these four edits' events in its eventFilter. The list relies on
    // CreateOptionsPage having created the edits above.
    for (QLineEdit *e : {edProjectName, edProjectDir, edProjectFile, edInstallPath})
        e->installEventFilter(this);
    // Runs after every page exists, so it can fill any control.
    LoadControls();
}

QWidget *TProjectPropsForm::CreateOptionsPage()
{
    auto *page = new QWidget;
    auto *config = new QGroupBox(QStringLiteral(" Project Configuration "), page);
    auto *grid = new QGridLayout(config);
    // The validator below matches the whole text against its pattern. An empty name passes, while
    // "my app" is refused for its space. Pasted text holding other characters is refused too.
    edProjectName = Edit("edProjectName", QStringLiteral("Project Name"), page);
    // Only the characters a project name may hold can be typed.
    edProjectName->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[-a-zA-Z0-9_]*")), edProjectName));
    edProjectDir = Edit("edProjectDir", QStringLiteral("Project Directory"), page);
    edProjectFile = Edit("edProjectFile", QStringLiteral("Project File"), page);
    // Two buttons share the caption Browse...; their accessible names tell them apart for screen
    // readers.
    bBrowseDir = Button(QStringLiteral("Browse..."), page,
                        QStringLiteral("Browse for the project directory"));
    bBrowseFile =
        Button(QStringLiteral("Browse..."), page, QStringLiteral("Browse for the project file"));
    // Filled from ProjectTypeNames, so item indexes follow the project type codes.
    cbProjectType = new QComboBox(page);
    cbProjectType->setObjectName(QStringLiteral("cbProjectType"));
    cbProjectType->setAccessibleName(QStringLiteral("Project Type"));
    cbProjectType->addItems(ProjectTypeNames());
    EditRow(grid, 0, QStringLiteral("Project Name"), edProjectName, nullptr);
    EditRow(grid, 1, QStringLiteral("Project Directory"), edProjectDir, bBrowseDir);
    EditRow(grid, 2, QStringLiteral("Project File"), edProjectFile, bBrowseFile);
    // Built by hand instead of with EditRow because this row holds a combo box, not a line edit.
    auto *typeLabel = new QLabel(QStringLiteral("Project Type"));
    typeLabel->setBuddy(cbProjectType);
    grid->addWidget(typeLabel, 3, 0);
    grid->addWidget(cbProjectType, 3, 1);
    imgIcon = new QLabel(page);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setAccessibleName(QStringLiteral("Icon"));
    // Fixed at 32 by 32 with a box frame, so the icon area keeps its size whether or not a picture
    // is set.
    imgIcon->setFixedSize(32, 32);
    imgIcon->setFrameShape(QFrame::Box);
    bLoadIcon = Button(QStringLiteral("Load Icon ..."), page);
    bClearIcon = Button(QStringLiteral("Clear Icon"), page);
    auto *iconRow = new QHBoxLayout;
    iconRow->addWidget(imgIcon);
    iconRow->addWidget(bLoadIcon);
    iconRow->addWidget(bClearIcon);
    iconRow->addStretch();
    grid->addWidget(new QLabel(QStringLiteral("Icon")), 4, 0);
    grid->addLayout(iconRow, 4, 1);
    // Kept for the project's values; they carry no behaviour and are never shown.
    edLaunchURL = Edit("edLaunchURL", QStringLiteral("Launch URL"), page);
    edLaunchURL->hide();
    cbExtraDebug = new QCheckBox(QStringLiteral("Generate Extra Debug Output"), page);
    cbExtraDebug->hide();
    cbOverrideLibs =
        new QCheckBox(QStringLiteral("Override Global Library List (XXX not in use)"), page);
    cbOverrideLibs->hide();

    // An untitled group that holds only the install path row.
    auto *install = new QGroupBox(page);
    auto *installGrid = new QGridLayout(install);
    // The edit and its button are created with page as parent; they move into the group box when
    // its grid takes them.
    edInstallPath = Edit("edInstallPath", QStringLiteral("Install Path"), page);
    bBrowseInstall =
        Button(QStringLiteral("Browse..."), page, QStringLiteral("Browse for the install path"));
    EditRow(installGrid, 0, QStringLiteral("Install Path"), edInstallPath, bBrowseInstall);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(config);
    layout->addWidget(install);
    layout->addStretch();
    // textChanged is emitted for setText as well as for typing, so NameChanged also runs for any
    // name the form sets in code.
    connect(edProjectName, &QLineEdit::textChanged, this, &TProjectPropsForm::NameChanged);
    connect(bBrowseDir, &QPushButton::clicked, this, &TProjectPropsForm::bBrowseDirClick);
    connect(bBrowseFile, &QPushButton::clicked, this, &TProjectPropsForm::bBrowseFileClick);
    connect(bBrowseInstall, &QPushButton::clicked, this, &TProjectPropsForm::bBrowseInstallClick);
    connect(bLoadIcon, &QPushButton::clicked, this, &TProjectPropsForm::bLoadIconClick);
    connect(bClearIcon, &QPushButton::clicked, this, &TProjectPropsForm::bClearIconClick);
    return page;
}

QWidget *TProjectPropsForm::CreateFilesPage()
{
    auto *page = new QWidget;
    auto *group = new QGroupBox(QStringLiteral(" Project Files "), page);
    // Multi-selection and sorted. TAddTreeForm checks isSortingEnabled on this list and sorts
    // again after adding, so added files keep insertion order only if sorting is turned off here.
    lbFiles = List("lbFiles", QStringLiteral("Project files"), page, true);
    lbFiles->setSortingEnabled(true);
    bAddFiles = Button(QStringLiteral("Add Files..."), page);
    bRemoveFiles = Button(QStringLiteral("Remove"), page, QStringLiteral("Remove files"));
    bAddTree = Button(QStringLiteral("Add Tree..."), page);
    bFromComposer = Button(QStringLiteral("From composer.json..."), page,
                           QStringLiteral("Files from composer.json"));
    cbMainFile = new QComboBox(page);
    cbMainFile->setObjectName(QStringLiteral("cbMainFile"));
    cbMainFile->setAccessibleName(QStringLiteral("Main File"));
    cbMainFile->setMinimumWidth(200);
    bResetMain = Button(QStringLiteral("Reset"), page, QStringLiteral("Reset the main file"));
    bTagProject = Button(QStringLiteral("Tag Project"), page);
    lblFileCount = new QLabel(QStringLiteral("0 project files"), page);
    lblFileCount->setObjectName(QStringLiteral("lblFileCount"));

    auto *side = new QVBoxLayout;
    side->addWidget(bAddFiles);
    side->addWidget(bRemoveFiles);
    side->addWidget(bAddTree);
    side->addWidget(bFromComposer);
    side->addStretch();
    auto *top = new QHBoxLayout;
    // Stretch factor 1 gives the list all the spare width; the buttons keep their natural size.
    top->addWidget(lbFiles, 1);
    top->addLayout(side);
    auto *mainRow = new QHBoxLayout;
    auto *mainLabel = new QLabel(QStringLiteral("Main File"));
    mainLabel->setBuddy(cbMainFile);
    mainRow->addWidget(mainLabel);
    mainRow->addWidget(cbMainFile, 1);
    mainRow->addWidget(bResetMain);
    mainRow->addWidget(bTagProject);
    auto *inner = new QVBoxLayout(group);
    inner->addLayout(top);
    inner->addLayout(mainRow);
    inner->addWidget(lblFileCount);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(group);

    connect(bAddFiles, &QPushButton::clicked, this, &TProjectPropsForm::bAddFilesClick);
    connect(bRemoveFiles, &QPushButton::clicked, this, &TProjectPropsForm::bRemoveFilesClick);
    connect(bAddTree, &QPushButton::clicked, this, &TProjectPropsForm::bAddTreeClick);
    connect(bFromComposer, &QPushButton::clicked, this, &TProjectPropsForm::bFromComposerClick);
    connect(bResetMain, &QPushButton::clicked, this, &TProjectPropsForm::bResetMainClick);
    connect(bTagProject, &QPushButton::clicked, this, &TProjectPropsForm::bTagProjectClick);
    return page;
}

QWidget *TProjectPropsForm::CreateCompilerPage()
{
    auto *page = new QWidget;
    auto *options = new QGroupBox(QStringLiteral(" Build Options "), page);
    cbLinkStatic = new QCheckBox(
        QStringLiteral("Link Statically (compile runtime library into executable)"), options);
    cbProfile = new QCheckBox(QStringLiteral("Generate Code For Source Level Profiling"), options);
    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(cbLinkStatic);
    optionsLayout->addWidget(cbProfile);

    // Builds a titled box of radio buttons in a QButtonGroup owned by the form, with ids 0, 1, ...
    // in caption order, and stores the group through the reference. So Development is id 0 and
    // Optimized id 1, PHP 4 is 0 and PHP 5 is 1. A QButtonGroup is exclusive by default, so at
    // most one button per box is checked.
    const auto radioGroup = [&](const QString &title, const QStringList &captions,
                                QButtonGroup *&group) {
        auto *box = new QGroupBox(title, page);
        auto *boxLayout = new QVBoxLayout(box);
        group = new QButtonGroup(this);
        for (int i = 0; i < captions.size(); ++i) {
            auto *radio = new QRadioButton(captions.at(i), box);
            group->addButton(radio, i);
            boxLayout->addWidget(radio);
        }
        return box;
    };
    QGroupBox *buildType =
        radioGroup(QStringLiteral(" Build Type "),
                   {QStringLiteral("Development"), QStringLiteral("Optimized")}, rgBuildType);
    QGroupBox *lang = radioGroup(QStringLiteral("Language Compatibility"),
                                 {QStringLiteral("PHP 4"), QStringLiteral("PHP 5")}, rgLangCompat);
    auto *row = new QHBoxLayout;
    row->addWidget(buildType);
    row->addWidget(lang);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(options);
    layout->addLayout(row);
    layout->addStretch();
    return page;
}

QWidget *TProjectPropsForm::CreateSearchPathsPage()
{
    auto *page = new QWidget;
    auto *text = new QLabel(
        QStringLiteral("These paths will be used in addition to the global include and library "
                       "paths"),
        page);
    // Word wrap lets the long note fit the page width.
    text->setWordWrap(true);
    // Builds a titled box with a single-selection list and Add and Remove buttons, storing all
    // three through the references. The buttons' accessible names are built from the list's, as in
    // "Add to Runtime include path".
    const auto pathGroup = [&](const QString &title, const char *name, const QString &accessible,
                               QListWidget *&list, QPushButton *&add, QPushButton *&remove) {
        auto *box = new QGroupBox(title, page);
        list = List(name, accessible, box, false);
        add = Button(QStringLiteral("Add"), box, QStringLiteral("Add to ") + accessible);
        remove = Button(QStringLiteral("Remove"), box, QStringLiteral("Remove from ") + accessible);
        auto *side = new QVBoxLayout;
        side->addWidget(add);
        side->addWidget(remove);
        side->addStretch();
        auto *boxLayout = new QHBoxLayout(box);
        boxLayout->addWidget(list, 1);
        boxLayout->addLayout(side);
        return box;
    };
    QGroupBox *include = pathGroup(QStringLiteral("Runtime Include Path "), "lbIncludeDirs",
                                   QStringLiteral("Runtime include path"), lbIncludeDirs,
                                   bAddInclude, bRemoveInclude);
    QGroupBox *library =
        pathGroup(QStringLiteral(" Library Search Path "), "lbLibDirs",
                  QStringLiteral("Library search path"), lbLibDirs, bAddLibDir, bRemoveLibDir);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(text);
    layout->addWidget(include);
    layout->addWidget(library);

    // Asks for a directory, starting from no particular folder, and appends the answer to the
    // given list; an empty answer adds nothing.
    const auto addDir = [this](QListWidget *list) {
        const QString dir =
            UserDialogs().SelectDirectory(QStringLiteral("Select Directory"), QString());
        if (!dir.isEmpty())
            list->addItem(dir);
    };
    // [=, this] copies addDir into each slot and names this explicitly, which C++20 allows
    // alongside =.
    connect(bAddInclude, &QPushButton::clicked, this, [=, this] { addDir(lbIncludeDirs); });
    connect(bAddLibDir, &QPushButton::clicked, this, [=, this] { addDir(lbLibDirs); });
    // Removal goes through the shared list helpers from listboxhelpers.h.
    connect(bRemoveInclude, &QPushButton::clicked, this,
            [this] { DeleteSelectedItems(lbIncludeDirs); });
    connect(bRemoveLibDir, &QPushButton::clicked, this, [this] { DeleteSelectedItems(lbLibDirs); });
    return page;
}

QWidget *TProjectPropsForm::CreateLibrariesPage()
{
    auto *page = new QWidget;
    auto *group = new QGroupBox(QStringLiteral(" Project Specific Library Use "), page);
    // Both lists allow several selected items, so a group of libraries can move in one click.
    lbAvailableLibs = List("lbAvailableLibs", QStringLiteral("Available Libraries"), group, true);
    lbUsedLibs = List("lbUsedLibs", QStringLiteral("Libraries Used By Project"), group, true);
    bRefreshLibs =
        Button(QStringLiteral("Refresh"), group, QStringLiteral("Refresh available libraries"));
    bAddLib = Button(QStringLiteral("Add >>"), group, QStringLiteral("Add library"));
    bRemoveLib = Button(QStringLiteral("<< Remove"), group, QStringLiteral("Remove library"));
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Available Libraries")));
    left->addWidget(lbAvailableLibs);
    left->addWidget(bRefreshLibs);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(bAddLib);
    middle->addWidget(bRemoveLib);
    middle->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Libraries Used By Project")));
    right->addWidget(lbUsedLibs);
    auto *row = new QHBoxLayout(group);
    row->addLayout(left, 1);
    row->addLayout(middle);
    // The two list columns stretch equally, and the middle buttons stay narrow.
    row->addLayout(right, 1);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(group);
    connect(bRefreshLibs, &QPushButton::clicked, this, &TProjectPropsForm::bRefreshLibsClick);
    // Add >> and << Remove call the same helper with the two lists swapped.
    connect(bAddLib, &QPushButton::clicked, this,
            [this] { MoveSelectedItems(lbAvailableLibs, lbUsedLibs); });
    connect(bRemoveLib, &QPushButton::clicked, this,
            [this] { MoveSelectedItems(lbUsedLibs, lbAvailableLibs); });
    return page;
}

QWidget *TProjectPropsForm::CreateAmbleportPage()
{
    auto *page = new QWidget;
    auto *group = new QGroupBox(QStringLiteral(" Ambleport Options "), page);
    // Starts at 8080 until another value is set. The validator lets only digits be typed, and an
    // empty field also passes.
    edServerPort = Edit("edServerPort", QStringLiteral("Server Port"), group);
    edServerPort->setText(QStringLiteral("8080"));
    edServerPort->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*")), edServerPort));
    auto *grid = new QGridLayout(group);
    EditRow(grid, 0, QStringLiteral("Server Port"), edServerPort, nullptr);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

QWidget *TProjectPropsForm::CreateRequiredPage()
{
    auto *page = new QWidget;
    auto *group =
        new QGroupBox(QStringLiteral(" This project depends on the following projects: "), page);
    // Single selection, so at most one required project is selected at a time.
    lbLinkedProjects = List("lbLinkedProjects", QStringLiteral("Required projects"), group, false);
    bAddLinked = Button(QStringLiteral("Add..."), group, QStringLiteral("Add a required project"));
    bRemoveLinked =
        Button(QStringLiteral("Remove"), group, QStringLiteral("Remove the required project"));
    auto *side = new QVBoxLayout;
    side->addWidget(bAddLinked);
    side->addWidget(bRemoveLinked);
    side->addStretch();
    auto *row = new QHBoxLayout(group);
    row->addWidget(lbLinkedProjects, 1);
    row->addLayout(side);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(group);
    // Adding a required project goes through the form's own handler; removing one needs only the
    // list helper.
    connect(bAddLinked, &QPushButton::clicked, this, &TProjectPropsForm::bAddLinkedClick);
    connect(bRemoveLinked, &QPushButton::clicked, this,
            [this] { DeleteSelectedItems(lbLinkedProjects); });
    return page;
}

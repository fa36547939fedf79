// The commands module: builds the highlighters, the image lists and the shared actions, keeps
// the registry, the filters, the recent lists and the untitled numbers.
#include "commandsmodule.h"

#include "images.h"
#include "lexers.h"

#include "common/editappintfs.h"
#include "common/userdialogs.h"
#include "project/projectprop.h"

#include <QFileInfo>
#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexerperl.h>
#include <Qsci/qscilexerproperties.h>
#include <Qsci/qscilexerxml.h>

// Set by the constructor. The destructor clears it only while it still points to that instance, so
// a later instance that replaced it stays registered.
TCommandsDataModule *CommandsDataModule = nullptr;

namespace {

// Filters use the "description|patterns" form, converted with WindowsFilterToQt before a dialog
// sees them.
const QString AllFilesFilter = QStringLiteral("All files|*");
// Shared at construction by both PHP highlighters and the multi highlighter; SetPHPExtensions
// later replaces it on the editing PHP and multi ones.
const QString PhpFilter =
    QStringLiteral("PHP Files (*.php;*.php3;*.phtml;*.inc)|*.php;*.php3;*.phtml;*.inc");

const QColor Green(0x00, 0x80, 0x00);
const QColor Maroon(0x80, 0x00, 0x00);
const QColor Navy(0x00, 0x00, 0x80);
const QColor Blue(0x00, 0x00, 0xFF);
const QColor Red(0xFF, 0x00, 0x00);
const QColor Black(0x00, 0x00, 0x00);

// The extension of the last name in a path, with its dot; empty when it has none.
QString ExtensionOf(const QString &fileName)
{
    // Only the last path name is searched, so "/a/b.c/Makefile" gives an empty string and
    // "/a/b.c/x.tar.gz" gives ".gz". Without a slash, lastIndexOf gives -1 and the whole name is
    // used. A name that starts with its only dot, such as ".bashrc", is all extension.
    const QString name = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QIcon At(const QList<QIcon> &list, int index)
{
    // An index outside the list gives a null icon.
    return index >= 0 && index < list.size() ? list.at(index) : QIcon();
}

} // namespace

// Order matters here. Disabled images are derived from the enabled ones. Actions take their icons
// from both lists. The registry is collected from the highlighters just created as children. The
// open filter reads both the registry and the editing PHP highlighter.
TCommandsDataModule::TCommandsDataModule(QObject *parent)
    : QObject(parent)
{
    CommandsDataModule = this;
    m_enabledImages = MakeEnabledImages();
    m_disabledImages = MakeDisabledImages(m_enabledImages);
    m_tagImages = MakeTagImages();
    m_miscIcons = MakeMiscIcons();
    m_debugIcons = MakeDebugIcons();
    CreateHighlighters();
    CreateActions();
    CollectHighlighters(this, m_registry, false);
    RebuildOpenFilter();
}

TCommandsDataModule::~TCommandsDataModule()
{
    // The untitled bit array is created lazily by AllocUntitledNumber and owned here.
    delete m_untitled;
    m_untitled = nullptr;
    if (CommandsDataModule == this)
        CommandsDataModule = nullptr;
}

void TCommandsDataModule::CreateHighlighters()
{
    // Creation order is the component order the registry is collected in: the default PHP
    // highlighter comes after the editing one so that it is the "PHP" entry.
    auto *php = new TPhpHighlighter(PhpFilter, 1, this);
    // The highlighter whose colours PhpColours and SetPhpColours read and write. Those methods
    // cast it back to TPhpHighlighter.
    SynPHPSyn1 = php;

    SynHTMLSyn1 = new TStyledHighlighter(
        QStringLiteral("HTML"), QStringLiteral("HTML Documents (*.htm;*.html)|*.htm;*.html"), 0,
        [](QObject *parent) { return new TPhpHtmlLexer(parent); },
        {{QsciLexerHTML::HTMLComment, Green, {}, -1},
         {QsciLexerHTML::SGMLComment, Green, {}, -1}},
        this);

    // Text outside the scheme's start and end patterns goes to the HTML highlighter. The single
    // scheme ties php to the PHP tag patterns with its two colours.
    auto *multi = new TMultiHighlighter(PhpFilter, 1, this);
    multi->SetDefaultHighlighter(SynHTMLSyn1);
    multi->AddScheme({QStringLiteral("PHPSyn"), QStringLiteral("\\<\\?"),
                      QStringLiteral("\\?\\>"), php, Red, QColor(0xFF, 0xFF, 0xFF)});
    SynMultiSyn1 = multi;

    SynXMLSyn1 = new TStyledHighlighter(
        QStringLiteral("XML"),
        QStringLiteral(
            "XML Files (*.xml;*.xsd;*.xsl;*.xslt;*.dtd)|*.xml;*.xsd;*.xsl;*.xslt;*.dtd"),
        0, [](QObject *parent) { return new QsciLexerXML(parent); }, {}, this);

    // Each entry pairs a lexer style with a foreground colour, an empty second colour and a
    // font-style value. The operator entries give no colour, only fsBold.
    const QList<TStyleSetting> cppStyles = {
        {QsciLexerCPP::Comment, Green, {}, -1},
        {QsciLexerCPP::CommentLine, Green, {}, -1},
        {QsciLexerCPP::CommentDoc, Green, {}, -1},
        {QsciLexerCPP::CommentLineDoc, Green, {}, -1},
        {QsciLexerCPP::CommentDocKeyword, Green, {}, -1},
        {QsciLexerCPP::PreProcessor, Maroon, {}, -1},
        {QsciLexerCPP::PreProcessorComment, Green, {}, -1},
        {QsciLexerCPP::Identifier, Black, {}, 0},
        {QsciLexerCPP::Default, Black, {}, -1},
        {QsciLexerCPP::UnclosedString, Red, {}, -1},
        {QsciLexerCPP::Number, Blue, {}, -1},
        {QsciLexerCPP::DoubleQuotedString, Navy, {}, -1},
        {QsciLexerCPP::RawString, Navy, {}, -1},
        {QsciLexerCPP::VerbatimString, Navy, {}, -1},
        {QsciLexerCPP::SingleQuotedString, Blue, {}, -1},
        {QsciLexerCPP::Operator, {}, {}, fsBold},
    };
    SynCppSyn1 = new TStyledHighlighter(
        QStringLiteral("C/C++"),
        QStringLiteral("C files (*.c,*.cpp,*.h,*.hpp)|*.c;*.cpp;*.h;*.hpp"), 0,
        [](QObject *parent) { return new QsciLexerCPP(parent); }, cppStyles, this);

    const QList<TStyleSetting> sqlStyles = {
        {QsciLexerSQL::Comment, Green, {}, -1},
        {QsciLexerSQL::CommentLine, Green, {}, -1},
        {QsciLexerSQL::CommentDoc, Green, {}, -1},
        {QsciLexerSQL::CommentLineHash, Green, {}, -1},
        {QsciLexerSQL::KeywordSet5, Blue, {}, -1},
        {QsciLexerSQL::Identifier, Navy, {}, -1},
        {QsciLexerSQL::QuotedIdentifier, Navy, {}, -1},
        {QsciLexerSQL::Keyword, Maroon, {}, -1},
        {QsciLexerSQL::Number, Blue, {}, -1},
        {QsciLexerSQL::DoubleQuotedString, Red, {}, -1},
        {QsciLexerSQL::SingleQuotedString, Red, {}, -1},
        {QsciLexerSQL::Operator, {}, {}, fsBold},
    };
    // SQL uses the project's own TMySqlLexer rather than a stock lexer class.
    SynSQLSyn1 = new TStyledHighlighter(
        QStringLiteral("SQL"), QStringLiteral("SQL files (*.sql)|*.sql"), 0,
        [](QObject *parent) { return new TMySqlLexer(parent); }, sqlStyles, this);

    SynPerlSyn1 = new TStyledHighlighter(
        QStringLiteral("Perl"), QStringLiteral("Perl Files (*.pl;*.pm;*.cgi)|*.pl;*.pm;*.cgi"),
        0, [](QObject *parent) { return new QsciLexerPerl(parent); }, {}, this);

    SynIniSyn1 = new TStyledHighlighter(
        QStringLiteral("INI"), QStringLiteral("INI Files (*.ini)|*.ini"), 0,
        [](QObject *parent) { return new QsciLexerProperties(parent); }, {}, this);

    SynDefaultPHPSyn = new TPhpHighlighter(PhpFilter, 1, this);
}

void TCommandsDataModule::SeedPhpColours(TEditorOptions &options) const
{
    // Options receive a copy of the editing highlighter's current attributes.
    options.Highlight = PhpColours();
}

void TCommandsDataModule::SetPhpColours(const TPhpAttributes &colours)
{
    // Without a configuration the colours only reach the highlighter and are not kept in the
    // options.
    if (m_config)
        m_config->editorOptions.Highlight = colours;
    static_cast<TPhpHighlighter *>(SynPHPSyn1)->SetAttributes(colours);
}

TPhpAttributes TCommandsDataModule::PhpColours() const
{
    return static_cast<const TPhpHighlighter *>(SynPHPSyn1)->Attributes();
}

// Category and image index are kept as dynamic properties on the action. The rule pairs the action
// with its predicates for UpdateActions. A null enabled predicate leaves the action disabled at
// every update.
QAction *TCommandsDataModule::MakeAction(const QString &category, const QString &caption,
                                         const QString &hint, const QKeySequence &shortcut,
                                         int imageIndex, std::function<bool()> enabled,
                                         std::function<void()> execute)
{
    auto *action = new QAction(caption, this);
    action->setProperty("category", category);
    action->setProperty("imageIndex", imageIndex);
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    if (imageIndex >= 0) {
        // One icon holds both states: the enabled image, plus the disabled pixmap when the
        // disabled list reaches that index.
        QIcon icon = EnabledImage(imageIndex);
        if (imageIndex < m_disabledImages.size())
            icon.addPixmap(m_disabledImages.at(imageIndex).pixmap(ImageSize, ImageSize),
                           QIcon::Disabled);
        action->setIcon(icon);
    }
    // The lambda holds its own copy of execute, so triggering does not depend on the rule stored
    // below.
    connect(action, &QAction::triggered, this, [execute] { execute(); });
    // Rules keep creation order. Actions() returns them in that order, and the code below patches
    // m_rules.back() right after a MakeAction call.
    m_rules.push_back({action, std::move(enabled), std::move(execute)});
    return action;
}

void TCommandsDataModule::CreateActions()
{
    using namespace AppSlots;
    // Every rule reads its slot afresh: the active editor changes between updates.
#define QV_SLOT_RULE(slotName, query) [] { return slotName && slotName->query(); }
// The slot is read once into target, so the null check and the call use the same pointer even if
// the slot changes in between.
#define QV_SLOT_EXEC(slotName, op)                                                             \
    [] {                                                                                       \
        if (auto target = slotName)                                                            \
            target->op();                                                                      \
    }
    const QString file = QStringLiteral("File");
    // Save, Cut and the other standard commands bind their usual Ctrl shortcuts; Save As uses
    // Ctrl+Alt+S and Redo uses Shift+Ctrl+Z.
    actFileSave = MakeAction(file, QStringLiteral("&Save"), QStringLiteral("Save active file"),
                             QKeySequence(Qt::CTRL | Qt::Key_S), imgSave,
                             QV_SLOT_RULE(FileCommands, CanSave),
                             QV_SLOT_EXEC(FileCommands, Save));
    actFileSaveAs = MakeAction(file, QStringLiteral("Save &As..."),
                               QStringLiteral("Save active file with different name"),
                               QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), imgSaveAs,
                               QV_SLOT_RULE(FileCommands, CanSaveAs),
                               QV_SLOT_EXEC(FileCommands, SaveAs));
    actFileClose = MakeAction(file, QStringLiteral("&Close"), QStringLiteral("Close current file"),
                              QKeySequence(), -1, QV_SLOT_RULE(FileCommands, CanClose),
                              QV_SLOT_EXEC(FileCommands, Close));

    const QString edit = QStringLiteral("Edit");
    actEditCut = MakeAction(edit, QStringLiteral("Cu&t"), QStringLiteral("Cut selected text"),
                            QKeySequence(Qt::CTRL | Qt::Key_X), imgCut,
                            QV_SLOT_RULE(EditCommands, CanCut), QV_SLOT_EXEC(EditCommands, Cut));
    actEditCopy = MakeAction(edit, QStringLiteral("&Copy"), QStringLiteral("Copy selected text"),
                             QKeySequence(Qt::CTRL | Qt::Key_C), imgCopy,
                             QV_SLOT_RULE(EditCommands, CanCopy),
                             QV_SLOT_EXEC(EditCommands, Copy));
    actEditPaste = MakeAction(edit, QStringLiteral("&Paste"),
                              QStringLiteral("Paste text from clipboard"),
                              QKeySequence(Qt::CTRL | Qt::Key_V), imgPaste,
                              QV_SLOT_RULE(EditCommands, CanPaste),
                              QV_SLOT_EXEC(EditCommands, Paste));
    actEditDelete = MakeAction(edit, QStringLiteral("De&lete"),
                               QStringLiteral("Delete current text"), QKeySequence(), imgDelete,
                               QV_SLOT_RULE(EditCommands, CanDelete),
                               QV_SLOT_EXEC(EditCommands, Delete));
    actEditUndo = MakeAction(edit, QStringLiteral("&Undo"), QStringLiteral("Undo last action"),
                             QKeySequence(Qt::CTRL | Qt::Key_Z), imgUndo,
                             QV_SLOT_RULE(EditCommands, CanUndo),
                             QV_SLOT_EXEC(EditCommands, Undo));
    actEditRedo = MakeAction(edit, QStringLiteral("&Redo"), QStringLiteral("Redo last action"),
                             QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z), imgRedo,
                             QV_SLOT_RULE(EditCommands, CanRedo),
                             QV_SLOT_EXEC(EditCommands, Redo));
    actEditSelectAll = MakeAction(edit, QStringLiteral("Select &All"),
                                  QStringLiteral("Select all text"),
                                  QKeySequence(Qt::CTRL | Qt::Key_A), -1,
                                  QV_SLOT_RULE(EditCommands, CanSelectAll),
                                  QV_SLOT_EXEC(EditCommands, SelectAll));

    const QString search = QStringLiteral("Search");
    actSearchFind = MakeAction(search, QStringLiteral("&Find..."),
                               QStringLiteral("Find text in current editor"),
                               QKeySequence(Qt::CTRL | Qt::Key_F), imgFind,
                               QV_SLOT_RULE(SearchCommands, CanFind),
                               QV_SLOT_EXEC(SearchCommands, Find));
    actSearchFindNext = MakeAction(search, QStringLiteral("Find &Next"),
                                   QStringLiteral("Find next instance of text"),
                                   QKeySequence(Qt::CTRL | Qt::Key_G), -1,
                                   QV_SLOT_RULE(SearchCommands, CanFindNext),
                                   QV_SLOT_EXEC(SearchCommands, FindNext));
    actSearchFindPrev = MakeAction(search, QStringLiteral("Find &Previous"),
                                   QStringLiteral("Find previous instance of text"),
                                   QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_G), -1,
                                   QV_SLOT_RULE(SearchCommands, CanFindPrev),
                                   QV_SLOT_EXEC(SearchCommands, FindPrev));
    actSearchReplace = MakeAction(search, QStringLiteral("&Replace..."),
                                  QStringLiteral("Search and replace text"),
                                  QKeySequence(Qt::CTRL | Qt::Key_R), -1,
                                  QV_SLOT_RULE(SearchCommands, CanReplace),
                                  QV_SLOT_EXEC(SearchCommands, Replace));

    // The project slot is checked by every rule, including New, Open and Browse Folder: an
    // empty slot must not crash an update that runs before the main window has filled it.
    const QString project = QStringLiteral("Project");
    actProjectProp = MakeAction(project, QStringLiteral("&Properties"),
                                QStringLiteral("Project properties"), {}, imgProperties,
                                QV_SLOT_RULE(ProjectCommands, CanShowProperties),
                                QV_SLOT_EXEC(ProjectCommands, ShowProperties));
    // New and Open ask only whether the project slot is filled and not busy; they have no Can
    // query of their own.
    actProjectNew = MakeAction(
        project, QStringLiteral("&New"), QStringLiteral("Create new project"), {}, -1,
        [] { return ProjectCommands && !ProjectCommands->IsBusy(); },
        QV_SLOT_EXEC(ProjectCommands, NewProject));
    actProjectClean = MakeAction(project, QStringLiteral("C&lean"),
                                 QStringLiteral("Clean project build files"), {}, -1,
                                 QV_SLOT_RULE(ProjectCommands, CanClean),
                                 QV_SLOT_EXEC(ProjectCommands, Clean));
    actProjectSaveAs = MakeAction(project, QStringLiteral("Save &As..."),
                                  QStringLiteral("Save project with new project file name"), {},
                                  -1, QV_SLOT_RULE(ProjectCommands, CanSaveProjectAs),
                                  QV_SLOT_EXEC(ProjectCommands, SaveProjectAs));
    actProjectClose = MakeAction(project, QStringLiteral("&Close"),
                                 QStringLiteral("Close project"), {}, -1,
                                 QV_SLOT_RULE(ProjectCommands, CanCloseProject),
                                 QV_SLOT_EXEC(ProjectCommands, CloseProject));
    actProjectOpen = MakeAction(
        project, QStringLiteral("&Open"), QStringLiteral("Open existing project"), {}, imgOpen,
        [] { return ProjectCommands && !ProjectCommands->IsBusy(); },
        QV_SLOT_EXEC(ProjectCommands, OpenProject));
    actProjectInterpret = MakeAction(project, QStringLiteral("Interpret Main File"),
                                     QStringLiteral("Interpret the main file of the project"), {},
                                     -1, QV_SLOT_RULE(ProjectCommands, CanInterpret),
                                     QV_SLOT_EXEC(ProjectCommands, Interpret));
    actRunBinary = MakeAction(project, QStringLiteral("Run Project"), {}, {}, -1,
                              QV_SLOT_RULE(ProjectCommands, CanRunProgram),
                              QV_SLOT_EXEC(ProjectCommands, RunProgram));
    actProjectInstall = MakeAction(project, QStringLiteral("&Deploy..."), {}, {}, -1,
                                   QV_SLOT_RULE(ProjectCommands, CanDeploy),
                                   QV_SLOT_EXEC(ProjectCommands, Deploy));
    actProjectSetArgs = MakeAction(project, QStringLiteral("Program Arguments..."), {}, {}, -1,
                                   QV_SLOT_RULE(ProjectCommands, CanSetProgramArgs),
                                   QV_SLOT_EXEC(ProjectCommands, SetProgramArgs));
    // The predicate is attached afterwards because it passes actProjectFindDecl itself, which is
    // assigned only when MakeAction returns. The lambda captures this, so it reads the member at
    // each update.
    actProjectFindDecl = MakeAction(project, QStringLiteral("Find Declaration"), {}, {}, -1,
                                    nullptr, QV_SLOT_EXEC(ProjectCommands, FindDeclaration));
    m_rules.back().enabled = [this] {
        return ProjectCommands && ProjectCommands->CanFindDeclaration(actProjectFindDecl);
    };
    actProjectBrowseFolder = MakeAction(project, QStringLiteral("Browse Project Folder..."), {},
                                        {}, -1, QV_SLOT_RULE(ProjectCommands, CanBrowseFolder),
                                        QV_SLOT_EXEC(ProjectCommands, BrowseFolder));
    actProjectBuild = MakeAction(project, QStringLiteral("&Build"), {}, {}, -1,
                                 QV_SLOT_RULE(ProjectCommands, CanBuild),
                                 QV_SLOT_EXEC(ProjectCommands, Build));

    actTopicSearch = MakeAction(QStringLiteral("Help"), QStringLiteral("Topic Search"), {}, {},
                                -1, nullptr, QV_SLOT_EXEC(ProjectCommands, TopicSearch));
    // Same pattern as Find Declaration: the predicate needs the finished action pointer.
    m_rules.back().enabled = [this] {
        return ProjectCommands && ProjectCommands->CanTopicSearch(actTopicSearch);
    };
#undef QV_SLOT_RULE
#undef QV_SLOT_EXEC

    // Named as the menus and tests look them up.
#define QV_NAME(a) a->setObjectName(QStringLiteral(#a))
    // The stringized member name becomes the object name, for example "actFileSave". Commas chain
    // several calls into one statement.
    QV_NAME(actFileSave), QV_NAME(actFileSaveAs), QV_NAME(actFileClose);
    QV_NAME(actEditCut), QV_NAME(actEditCopy), QV_NAME(actEditPaste), QV_NAME(actEditDelete);
    QV_NAME(actEditUndo), QV_NAME(actEditRedo), QV_NAME(actEditSelectAll);
    QV_NAME(actSearchFind), QV_NAME(actSearchFindNext), QV_NAME(actSearchFindPrev);
    QV_NAME(actSearchReplace), QV_NAME(actProjectProp), QV_NAME(actProjectNew);
    QV_NAME(actProjectClean), QV_NAME(actProjectSaveAs), QV_NAME(actProjectClose);
    QV_NAME(actProjectOpen), QV_NAME(actProjectInterpret), QV_NAME(actRunBinary);
    QV_NAME(actProjectInstall), QV_NAME(actProjectSetArgs), QV_NAME(actProjectFindDecl);
    QV_NAME(actProjectBrowseFolder), QV_NAME(actProjectBuild), QV_NAME(actTopicSearch);
#undef QV_NAME

    // File, edit and search actions stay disabled until the first UpdateActions; the project and
    // help actions keep the enabled state that QAction has on creation.
    for (QAction *a : {actFileSave, actFileSaveAs, actFileClose, actEditCut, actEditCopy,
                       actEditPaste, actEditDelete, actEditUndo, actEditRedo, actEditSelectAll,
                       actSearchFind, actSearchFindNext, actSearchFindPrev, actSearchReplace})
        a->setEnabled(false);
}

QList<QAction *> TCommandsDataModule::Actions() const
{
    QList<QAction *> list;
    for (const TActionRule &rule : m_rules)
        list << rule.action;
    return list;
}

void TCommandsDataModule::UpdateActions()
{
    // Each action's state comes only from its rule: a rule without a predicate disables it, and
    // otherwise the predicate's answer is used.
    for (const TActionRule &rule : m_rules)
        rule.action->setEnabled(rule.enabled && rule.enabled());
}

// ---------------------------------------------------------------------------------------------

void TCommandsDataModule::RebuildOpenFilter()
{
    // The PHP filter comes first and the all-files entry last, with the registry's highlighter
    // filters between them.
    m_openFilter = SynPHPSyn1->filter() + QLatin1Char('|') + BuildHighlighterFilter(m_registry)
                   + AllFilesFilter;
}

QString TCommandsDataModule::BuildExtensionFilter(const QString &title,
                                                  const QStringList &extensions)
{
    // Matching ignores case, so "PHP" counts as present when "php" is listed and is not added
    // again.
    if (m_config) {
        QStringList &editable = m_config->editableExtensions;
        for (const QString &ext : extensions)
            // Adding each only once keeps the list from growing every time the options change.
            if (!editable.contains(ext, Qt::CaseInsensitive))
                editable << ext;
    }
    // The scope operator calls the free function of the same name; without it this member would
    // call itself.
    return ::BuildExtensionFilter(title, extensions);
}

void TCommandsDataModule::SetPHPExtensions(const QStringList &extensions)
{
    // The PHP and multi highlighters get the same filter, so both offer the same extensions.
    SynPHPSyn1->setFilter(BuildExtensionFilter(QStringLiteral("PHP Files"), extensions));
    SynMultiSyn1->setFilter(BuildExtensionFilter(QStringLiteral("PHP Files"), extensions));
    RebuildOpenFilter();
}

void TCommandsDataModule::SetXMLExtensions(const QStringList &extensions)
{
    SynXMLSyn1->setFilter(BuildExtensionFilter(QStringLiteral("XML Files"), extensions));
    RebuildOpenFilter();
}

void TCommandsDataModule::SetHTMLExtensions(const QStringList &extensions)
{
    SynHTMLSyn1->setFilter(BuildExtensionFilter(QStringLiteral("HTML Files"), extensions));
    RebuildOpenFilter();
}

THighlighter *TCommandsDataModule::HighlighterForFile(const QString &fileName) const
{
    // An empty name returns null without a lookup. Otherwise the registry is searched by extension
    // with its dot, so "/site/a.php" looks up ".php".
    if (fileName.isEmpty())
        return nullptr;
    return FindHighlighterByExtension(m_registry, ExtensionOf(fileName));
}

bool TCommandsDataModule::PromptSaveFileName(QString &fileName, THighlighter *highlighter)
{
    TFileDialogRequest request;
    request.caption = QStringLiteral("Save As");
    // An existing name opens the dialog in its folder with its name filled in. A new one starts in
    // the open project's directory, or in the dialog's default when no project is open.
    const bool isNew = fileName.isEmpty();
    if (!isNew) {
        const QFileInfo info(fileName);
        request.directory = info.absolutePath();
        request.fileName = info.fileName();
    } else if (m_project && m_project->isOpen) {
        request.directory = m_project->projectDirectory;
    }
    // The highlighter's own filter is offered first; without a highlighter, only all files.
    const QString filter =
        highlighter ? highlighter->filter() + QLatin1Char('|') + AllFilesFilter : AllFilesFilter;
    request.filter = WindowsFilterToQt(filter);
    const QString chosen = UserDialogs().SaveFileName(request);
    // A cancelled dialog returns an empty name. The caller's name is then left unchanged and false
    // is returned.
    if (chosen.isEmpty())
        return false;
    fileName = chosen;
    // Only new files get a default extension: choosing "/p/index" gives "/p/index.php". Renaming
    // an existing file keeps exactly what was chosen.
    if (isNew && ExtensionOf(fileName).isEmpty())
        fileName += QStringLiteral(".php");
    return true;
}

QStringList TCommandsDataModule::PromptOpenFileNames(const QString &directory)
{
    TFileDialogRequest request;
    request.caption = QStringLiteral("Open");
    request.directory = directory;
    request.filter = WindowsFilterToQt(m_openFilter);
    // Several files can be chosen at once; the returned list holds all of them.
    request.multiSelect = true;
    return UserDialogs().OpenFileNames(request);
}

// ---------------------------------------------------------------------------------------------

void TCommandsDataModule::AddRecentFile(const QString &path) { m_recentFiles.Add(path); }
// Both recent lists delegate add, remove, count and lookup to their list objects.
void TCommandsDataModule::AddRecentProject(const QString &path) { m_recentProjects.Add(path); }
void TCommandsDataModule::RemoveRecentFile(const QString &path) { m_recentFiles.Remove(path); }
void TCommandsDataModule::RemoveRecentProject(const QString &path)
{
    m_recentProjects.Remove(path);
}
int TCommandsDataModule::RecentFileCount() const { return m_recentFiles.Count(); }
int TCommandsDataModule::RecentProjectCount() const { return m_recentProjects.Count(); }
QString TCommandsDataModule::RecentFile(int index) const { return m_recentFiles.Item(index); }
QString TCommandsDataModule::RecentProject(int index) const
{
    return m_recentProjects.Item(index);
}

// Finds the lowest clear bit and returns it one-based. With bits 0 and 1 set and bit 2 clear, it
// returns 3. When every bit is set the array grows by 32; a fresh array of size 0 grows to 32 and
// returns 1, and a full 32 grows to 64 and returns 33.
int TCommandsDataModule::AllocUntitledNumber()
{
    if (!m_untitled)
        m_untitled = new QBitArray();
    qsizetype free = 0;
    while (free < m_untitled->size() && m_untitled->testBit(free))
        ++free;
    if (free == m_untitled->size())
        m_untitled->resize(m_untitled->size() + 32);
    m_untitled->setBit(free);
    return int(free) + 1;
}

void TCommandsDataModule::ReleaseUntitledNumber(int n)
{
    // Numbers below 1 or beyond the array are ignored. A released number becomes the next one
    // AllocUntitledNumber hands out if it is the lowest free one.
    if (m_untitled && n >= 1 && n - 1 < m_untitled->size())
        m_untitled->clearBit(n - 1);
}

// ---------------------------------------------------------------------------------------------

QIcon TCommandsDataModule::EnabledImage(int index) const { return At(m_enabledImages, index); }
// Every image getter goes through At, so an index beyond its list gives a null icon.
QIcon TCommandsDataModule::DisabledImage(int index) const
{
    return At(m_disabledImages, index);
}
QIcon TCommandsDataModule::TagImage(int index) const { return At(m_tagImages, index); }
QIcon TCommandsDataModule::MiscIcon(int index) const { return At(m_miscIcons, index); }
QIcon TCommandsDataModule::DebugIcon(int index) const { return At(m_debugIcons, index); }

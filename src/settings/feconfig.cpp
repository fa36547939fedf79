// Loading and saving the IDE settings (qmtFE.ini and qmtKS.ini) and window placements.
#include "feconfig.h"

#include "installroot.h"
#include "keybindingsfile.h"

#include "common/exceptions.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Section names in qmtFE.ini, shared by LoadSettings and SaveSettings so that the keys written are
// the keys read back.
const QString sBase = QStringLiteral("baseConfig");
const QString sVersion = QStringLiteral("version");
const QString sWorkspace = QStringLiteral("Workspace");
const QString sOptions = QStringLiteral("Options");
const QString sMruFiles = QStringLiteral("MRUFiles");
const QString sMruProjects = QStringLiteral("MRUProjFiles");
const QString sXml = QStringLiteral("xmlExtensions");
const QString sHtml = QStringLiteral("htmlExtensions");
const QString sTips = QStringLiteral("tips");
const QString sRuntime = QStringLiteral("RuntimeLibraries");

bool FileExists(const QString &path)
{
    // An empty path counts as missing, and so does a path that names a directory.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// A name kept as a key with an empty value must read back as that same key.
bool CanBeKey(const QString &name)
{
    // In INI syntax, surrounding spaces would be trimmed, '=' would split off a value, a leading
    // ';' or '#' would start a comment, a leading '[' would start a section, and a line break
    // would split the line. Each of these is rejected.
    return !name.isEmpty() && name == name.trimmed() && !name.contains(QLatin1Char('='))
           && !name.startsWith(QLatin1Char(';')) && !name.startsWith(QLatin1Char('#'))
           && !name.startsWith(QLatin1Char('[')) && !name.contains(QLatin1Char('\n'))
           && !name.contains(QLatin1Char('\r'));
}

} // namespace

TFEConfig::TFEConfig(TRecentList *recentFiles, TRecentList *recentProjects)
{
    // The recent lists are set first. SetInstallPlaces then fixes both file names. Nothing is read
    // from disk until LoadSettings runs.
    SetRecentLists(recentFiles, recentProjects);
    SetInstallPlaces(GetInstallPlaces());
    imageExtensions = {QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("jpg"),
                       QStringLiteral("bmp"), QStringLiteral("swf")};
    editableExtensions = {QStringLiteral("txt"), QStringLiteral("sql"), QStringLiteral("php"),
                          QStringLiteral("htm"), QStringLiteral("html")};
    runtimeLibraries = DefaultRuntimeLibraries();
}

TFEConfig::~TFEConfig()
{
    // A store that never opened the file must not replace the user's settings with nothing.
    if (!m_settingsOpened)
        return;
    // Flushes pending writes. The exception is caught because letting it leave a destructor would
    // terminate the program.
    try {
        settingsFile.UpdateFile();
    } catch (const Exception &) {
        // Nothing can be reported at this point; the last explicit save stands.
    }
}

QStringList TFEConfig::DefaultRuntimeLibraries()
{
    // Also the fallback LoadSettings uses when the RuntimeLibraries section is empty.
    return {QStringLiteral("qmtcore"), QStringLiteral("qmtstd"), QStringLiteral("qmtweb"),
            QStringLiteral("qmtgui"),  QStringLiteral("qmtdb"),  QStringLiteral("qmtrt")};
}

void TFEConfig::SetInstallPlaces(const TInstallPlaces &places)
{
    m_places = places;
    // settingsDir is joined without a separator, so it must already end in one for the file to
    // land inside that directory.
    settingsFileName = m_places.settingsDir + QStringLiteral("qmtFE.ini");
    keysFileName = m_places.settingsDir + QStringLiteral("qmtKS.ini");
}

void TFEConfig::FindInstalledDefaults()
{
    // Only empty values are filled, so paths read from qmtFE.ini take precedence over a search.
    if (qmtBinary.isEmpty())
        qmtBinary = FindInstalledFile(m_places, QStringLiteral("qmt"));
    if (qmttagsBinary.isEmpty())
        qmttagsBinary = FindInstalledFile(m_places, QStringLiteral("qmttags"));
    if (qmtConfigFile.isEmpty()) {
        // The user's own copy first: the one the Options dialog may write.
        const QString own = m_places.settingsDir + QStringLiteral("qmt.conf");
        // Prefers qmt.conf in the settings directory when that file exists, and otherwise searches
        // the installation.
        qmtConfigFile =
            FileExists(own) ? own : FindInstalledFile(m_places, QStringLiteral("qmt.conf"));
    }
}

QString TFEConfig::MissingToolsNotice() const
{
    QStringList missing;
    if (!FileExists(qmtBinary))
        missing << QStringLiteral("qmt");
    if (!FileExists(qmttagsBinary))
        missing << QStringLiteral("qmttags");
    if (!FileExists(qmtConfigFile))
        missing << QStringLiteral("qmt.conf");
    // A missing tags directory lists no files, so it is reported the same way as a directory with
    // no *.tag file.
    const QDir tags(ExtensionTagsRoot(m_places) + QStringLiteral("tags"));
    if (tags.entryList({QStringLiteral("*.tag")}, QDir::Files).isEmpty())
        missing << QStringLiteral("extension tags");
    // Example result: "Not found: qmt, extension tags". An empty string means every tool was
    // found.
    return missing.isEmpty() ? QString()
                             : QStringLiteral("Not found: ") + missing.join(QStringLiteral(", "));
}

void TFEConfig::SetRecentLists(TRecentList *recentFiles, TRecentList *recentProjects)
{
    // A null pointer selects a list this object owns. That list is created once and kept on later
    // calls. Lists passed in are not owned and are read and written by LoadSettings and
    // SaveSettings.
    if (!recentFiles && !m_ownRecentFiles)
        m_ownRecentFiles = std::make_unique<TRecentList>();
    if (!recentProjects && !m_ownRecentProjects)
        m_ownRecentProjects = std::make_unique<TRecentList>();
    m_recentFiles = recentFiles ? recentFiles : m_ownRecentFiles.get();
    m_recentProjects = recentProjects ? recentProjects : m_ownRecentProjects.get();
}

void TFEConfig::PublishExtensionLists()
{
    // Without a listener nothing is sent. An empty extension list is also skipped, so the listener
    // keeps what it already had.
    if (!m_extensionListener)
        return;
    if (!phpExtensions.isEmpty())
        m_extensionListener->SetPHPExtensions(phpExtensions);
    if (!xmlExtensions.isEmpty())
        m_extensionListener->SetXMLExtensions(xmlExtensions);
    if (!htmlExtensions.isEmpty())
        m_extensionListener->SetHTMLExtensions(htmlExtensions);
}

void TFEConfig::ReadColor(const QString &section, const QString &key, TColor &color) const
{
    // Unchanged is passed as the default so that an absent key leaves the colour as it was. A
    // stored value equal to Unchanged is treated the same way.
    const int v = settingsFile.ReadInteger(section, key, Unchanged);
    if (v != Unchanged)
        color = v;
}

void TFEConfig::ReadInt(const QString &section, const QString &key, int &value) const
{
    const int v = settingsFile.ReadInteger(section, key, Unchanged);
    if (v != Unchanged)
        value = v;
}

void TFEConfig::LoadSettings()
{
    loadErrors.clear();
    // A user whose settings live apart from the installation starts from its defaults.
    loadErrors.append(SeedSettingsDir(m_places));
    // SeedSettingsDir has already run above, so a freshly seeded qmtFE.ini is the file that Load
    // reads.
    settingsFile.SetFileName(settingsFileName);
    settingsFile.Load();
    // From here on SaveSettings and the destructor write to this file.
    m_settingsOpened = true;

    qmtBinary = settingsFile.ReadString(sBase, QStringLiteral("qmtBinary"), QString());
    qmttagsBinary = settingsFile.ReadString(sBase, QStringLiteral("qmttagsBinary"), QString());
    qmtConfigFile = settingsFile.ReadString(sBase, QStringLiteral("qmtConfigFile"), QString());
    defaultProjectDir =
        settingsFile.ReadString(sBase, QStringLiteral("defaultProjectDir"), QString());
    // Runs after the stored paths are read, so only the ones still empty are searched for.
    FindInstalledDefaults();

    outputPageHeight =
        settingsFile.ReadInteger(sWorkspace, QStringLiteral("outputPageHeight"), 150);
    projectNavWidth = settingsFile.ReadInteger(sWorkspace, QStringLiteral("projectNavWidth"), 150);

    tagsEnabled = settingsFile.ReadBool(sOptions, QStringLiteral("tagsEnabled"), true);
    // A stored true cannot enable tags or the debugger when the binary each one needs is missing.
    if (!FileExists(qmttagsBinary))
        tagsEnabled = false;
    debuggerEnabled = settingsFile.ReadBool(sOptions, QStringLiteral("debuggerEnabled"), true);
    if (!FileExists(qmtBinary))
        debuggerEnabled = false;
    splashEnabled = settingsFile.ReadBool(sOptions, QStringLiteral("splashEnabled"), true);
    backupsEnabled = settingsFile.ReadBool(sOptions, QStringLiteral("backupsEnabled"), true);
    saveWorkspace = settingsFile.ReadBool(sOptions, QStringLiteral("saveWorkspace"), true);

    // From the oldest entry up, so that entry 1 ends on top.
    for (int n = TRecentList::MaxEntries; n >= 1; --n) {
        const QString name =
            settingsFile.ReadString(sMruFiles, QStringLiteral("MRUFile%1").arg(n), QString());
        if (!name.isEmpty())
            m_recentFiles->Add(name);
    }
    // Entries are added from the highest number down, as for the files above, so MRUProjFile1 ends
    // on top.
    for (int n = TRecentList::MaxEntries; n >= 1; --n) {
        const QString name = settingsFile.ReadString(
            sMruProjects, QStringLiteral("MRUProjFile%1").arg(n), QString());
        if (!name.isEmpty())
            m_recentProjects->Add(name);
    }

    xmlExtensions = settingsFile.ReadSection(sXml);
    // An empty or missing section falls back to the defaults, so deleting every name from the file
    // restores the defaults on the next start.
    if (xmlExtensions.isEmpty())
        xmlExtensions = {QStringLiteral("xml"), QStringLiteral("glade")};
    htmlExtensions = settingsFile.ReadSection(sHtml);
    if (htmlExtensions.isEmpty())
        htmlExtensions = {QStringLiteral("htm"), QStringLiteral("html")};
    tips = settingsFile.ReadSection(sTips);
    runtimeLibraries = settingsFile.ReadSection(sRuntime);
    if (runtimeLibraries.isEmpty())
        runtimeLibraries = DefaultRuntimeLibraries();

    // Key bindings are read before the other editor options. Until then Keystrokes holds the
    // defaults set by the TEditorOptions constructor.
    KeyBindingsFile::Read(keysFileName, editorOptions.Keystrokes);
    ReadEditorOptions();

    try {
        // Saving right after loading writes back the paths found by FindInstalledDefaults and the
        // version keys. A failure is collected in loadErrors instead of being thrown.
        SaveSettings();
    } catch (const Exception &e) {
        // A settings directory the user cannot write must not keep the IDE from starting.
        loadErrors.append(e.message());
    }
    if (FileExists(qmtConfigFile)) {
        try {
            // Read only when the file exists, with errors collected like the save errors above.
            ReadCompilerConfig();
        } catch (const Exception &e) {
            loadErrors.append(e.message());
        }
    }
    // Runs last, after the XML and HTML lists have been read or defaulted.
    PublishExtensionLists();
}

void TFEConfig::SaveSettings()
{
    // SaveSettings may run before LoadSettings. In that case it sets the file name itself and
    // marks the file opened, so the destructor will also write it.
    if (!m_settingsOpened) {
        settingsFile.SetFileName(settingsFileName);
        m_settingsOpened = true;
    }
    TIniFile &ini = settingsFile;
    ini.WriteString(sBase, QStringLiteral("qmtBinary"), qmtBinary);
    ini.WriteString(sBase, QStringLiteral("qmttagsBinary"), qmttagsBinary);
    ini.WriteString(sBase, QStringLiteral("qmtConfigFile"), qmtConfigFile);
    ini.WriteString(sBase, QStringLiteral("defaultProjectDir"), defaultProjectDir);

    // Always writes the fixed version 2.1.0, whatever version the file was read with.
    ini.WriteInteger(sVersion, QStringLiteral("major"), 2);
    ini.WriteInteger(sVersion, QStringLiteral("minor"), 1);
    ini.WriteInteger(sVersion, QStringLiteral("release"), 0);

    ini.WriteInteger(sWorkspace, QStringLiteral("projectNavWidth"), projectNavWidth);
    ini.WriteInteger(sWorkspace, QStringLiteral("outputPageHeight"), outputPageHeight);

    ini.WriteBool(sOptions, QStringLiteral("tagsEnabled"), tagsEnabled);
    ini.WriteBool(sOptions, QStringLiteral("debuggerEnabled"), debuggerEnabled);
    ini.WriteBool(sOptions, QStringLiteral("splashEnabled"), splashEnabled);
    ini.WriteBool(sOptions, QStringLiteral("saveWorkspace"), saveWorkspace);
    ini.WriteBool(sOptions, QStringLiteral("backupsEnabled"), backupsEnabled);

    // Key n holds Item(n - 1), and empty items delete their key. With 3 recent files, MRUFile1..3
    // are written and MRUFile4 up to MaxEntries are removed, so no stale entries remain.
    for (int n = 1; n <= TRecentList::MaxEntries; ++n) {
        const QString key = QStringLiteral("MRUFile%1").arg(n);
        const QString name = m_recentFiles->Item(n - 1);
        if (!name.isEmpty())
            ini.WriteString(sMruFiles, key, name);
        else
            ini.DeleteKey(sMruFiles, key);
    }
    for (int n = 1; n <= TRecentList::MaxEntries; ++n) {
        const QString key = QStringLiteral("MRUProjFile%1").arg(n);
        const QString name = m_recentProjects->Item(n - 1);
        if (!name.isEmpty())
            ini.WriteString(sMruProjects, key, name);
        else
            ini.DeleteKey(sMruProjects, key);
    }

    // Each section is cleared before it is rewritten so that removed names do not survive. Names
    // that fail CanBeKey are dropped silently.
    ini.ClearSection(sXml);
    ini.ClearSection(sHtml);
    ini.ClearSection(sTips);
    WriteNameSection(sXml, xmlExtensions);
    WriteNameSection(sHtml, htmlExtensions);
    WriteNameSection(sTips, tips);

    // Must run before UpdateFile so that its changes to qmtFE.ini are flushed in the same write.
    WriteEditorOptions(); // writes qmtKS.ini on its way
    ini.UpdateFile();
}

void TFEConfig::WriteNameSection(const QString &section, const QStringList &names)
{
    for (const QString &name : names) {
        if (CanBeKey(name))
            settingsFile.WriteString(section, name, QString());
    }
}

void TFEConfig::SaveWindowPlacement(const QString &section, const TWindowPlacement &placement)
{
    // Like SaveSettings, this may run first and marks the file opened.
    if (!m_settingsOpened) {
        settingsFile.SetFileName(settingsFileName);
        m_settingsOpened = true;
    }
    settingsFile.WriteInteger(section, QStringLiteral("Left"), placement.left);
    settingsFile.WriteInteger(section, QStringLiteral("Top"), placement.top);
    settingsFile.WriteInteger(section, QStringLiteral("Width"), placement.width);
    settingsFile.WriteInteger(section, QStringLiteral("Height"), placement.height);
    settingsFile.WriteInteger(section, QStringLiteral("Maximized"), placement.maximized ? 1 : 0);
    // Flushed at once instead of waiting for the next SaveSettings or the destructor.
    settingsFile.UpdateFile();
}

bool TFEConfig::HasWindowPlacement(const QString &section) const
{
    // A missing key reads as 0, so a placement exists only when both the stored width and height
    // are positive.
    return settingsFile.ReadInteger(section, QStringLiteral("Width"), 0) > 0
           && settingsFile.ReadInteger(section, QStringLiteral("Height"), 0) > 0;
}

TWindowPlacement TFEConfig::RestoreWindowPlacement(const QString &section,
                                                   const TWindowPlacement &designed) const
{
    TWindowPlacement p = designed;
    if (HasWindowPlacement(section)) {
        // Absent Left or Top keys give 0 rather than the designed position.
        p.left = settingsFile.ReadInteger(section, QStringLiteral("Left"), 0);
        p.top = settingsFile.ReadInteger(section, QStringLiteral("Top"), 0);
        p.width = settingsFile.ReadInteger(section, QStringLiteral("Width"), 0);
        p.height = settingsFile.ReadInteger(section, QStringLiteral("Height"), 0);
    }
    // Maximized is read even without a stored size, and it can only switch maximizing on. A stored
    // 0 keeps the designed value, so a design with maximized true stays maximized.
    if (settingsFile.ReadInteger(section, QStringLiteral("Maximized"), 0) != 0)
        p.maximized = true;
    return p;
}

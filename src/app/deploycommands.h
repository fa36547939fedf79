// Project > Deploy and the commands that open pages of the web site (Online Manual, support
// request, version check, Topic Search). The main window owns one and routes the commands
// here; it works on the application context alone.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class TAppContext;
class TdependencySelect;

class TDeployCommands : public QObject {
    Q_OBJECT
public:
    explicit TDeployCommands(TAppContext &context);
    ~TDeployCommands() override;

    // Not busy and a project open whose output program exists (library types: at least one
    // library artefact).
    bool CanDeploy() const;
    // Copies the build's results into the project's installation directory.
    void installProject();

    void CompilerManualClick();
    void supportRequestClick();
    void upgradeCheckItemClick();
    // The help page for the word at the active editor's caret.
    void TopicSearch();

    TdependencySelect *dependencySelect() const { return m_dependencySelect; }
    // Runs the dialog in place of exec() and returns its result; tests answer it with the
    // dialog's own buttons, without a modal loop.
    std::function<int(TdependencySelect *)> DependencyRunner;
    // Opens the project properties on a page; the main window sets it.
    std::function<void(const QString &page)> EditProjectProperties;

    // The addresses the web commands open.
    static QString ManualAddress();
    static QString SupportAddress();
    static QString UpgradeAddress(const QString &version);

private:
    void DeployProgram(const QString &directory);
    // The libraries that the PHP extensions of the compiler configuration need.
    QStringList ExtensionDependencies() const;
    void OpenDirectory(const QString &directory);

    TAppContext &m_ctx;
    TdependencySelect *m_dependencySelect;
    bool m_ownsDialog; // no window owns it (a bare context)
};

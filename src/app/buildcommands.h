// Build, Clean, Run, Interpret and the program's arguments: the project commands that start
// the compiler or the built program and then show what came of it. The main window owns one,
// routes the commands here and implements IBuildWindow, the little of it they need.
#pragma once

#include <QStringList>
#include <functional>

class TAppContext;

// What the build commands need of the window: the output area and the editor page it shows.
class IBuildWindow {
public:
    virtual ~IBuildWindow() = default;
    // Empties the Build and Output panes and the HTML page.
    virtual void ClearOutputArea() = 0;
    virtual void ShowBuildPage() = 0;
    virtual void ShowOutputPage() = 0;
    virtual bool OutputEmpty() const = 0;
    virtual QStringList BuildLines() const = 0;
    virtual void AppendBuildLines(const QStringList &lines) = 0;
    // Jumps to the first error of the Build pane, or else shows the program's output.
    virtual void ShowResults() = 0;
    virtual void ScrollOutputToEnd() = 0;
    // Saves every editor, keeping the page the user was on in front.
    virtual void SaveAllKeepingPage() = 0;
};

class TBuildCommands {
public:
    TBuildCommands(TAppContext &context, IBuildWindow &window);

    bool CanBuild() const;
    bool CanInterpret() const;
    bool CanClean() const;
    bool CanRunProgram() const;
    bool CanSetProgramArgs() const;
    // An active editor whose text has a file on disk (not untitled).
    static bool HasNamedActiveEditor();

    void buildProject();
    void cleanProject();
    void runProjectBinary();
    void interpretMainFile();
    void setProgramArgs();
    // File > Run...: the active editor's file with arguments asked for.
    void actFileRunExecute();
    // The active editor's file as it is saved, without arguments.
    void actFileInterpretExecute();
    // The Go button: builds when needed and runs the project, or interprets the editor's file.
    void bProjGoClick();

    // Called when the program's arguments changed (a debug session restarts with them).
    std::function<void()> ProgramArgsChanged;
    // Called with the Build pane's lines when a build has ended.
    std::function<void(const QStringList &lines)> BuildFinished;

private:
    static void AskToSave();

    TAppContext &m_ctx;
    IBuildWindow &m_window;
};

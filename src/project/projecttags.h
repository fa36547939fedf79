// What the project needs of the tags subsystem, which sits above it: a store for the
// project's tags and a tagging run over the whole project. The tags library fills these in;
// until it does, a project has no store and the run reports that there is no tool.
#pragma once

#include "feutils/feutils.h"

#include <QString>

#include <functional>

class IProjectTagStore {
public:
    virtual ~IProjectTagStore() = default;
    virtual void Clear() = 0;
    virtual void LoadTagFile(const QString &fileName, const QString &baseDir) = 0;
    virtual int Count() const = 0;
    // A store that can read on another thread does so and calls arrived once it holds the
    // file; one that cannot reads it at once.
    virtual void LoadTagFileInBackground(const QString &fileName, const QString &baseDir,
                                         std::function<void()> arrived)
    {
        LoadTagFile(fileName, baseDir);
        if (arrived)
            arrived();
    }
    virtual bool Loading() const { return false; }
};

class ITaggingRun {
public:
    virtual ~ITaggingRun() = default;
    // Tags the project the makefile describes into tagsFile, collecting the files the tool
    // reported errors for. True when the tool reported errors (or could not run). Raises
    // EFileError when tagsFile cannot be written; a previous tagsFile is then left as it was.
    virtual bool Run(const QString &makeFile, const QString &workingDir, TErrorTable &errors,
                     const QString &tagsFile) = 0;
    // Tags only the changed files (makefile names) into an existing tagsFile, the others'
    // lines kept. Same results and errors as Run; EFileError when tagsFile cannot be read
    // or written.
    virtual bool Update(const QString &workingDir, const QStringList &changed,
                        TErrorTable &errors, const QString &tagsFile) = 0;
};

// The run used while no tags tool is wired in: it writes nothing and reports failure.
class TNoTaggingRun : public ITaggingRun {
public:
    bool Run(const QString &, const QString &, TErrorTable &, const QString &) override
    {
        return true;
    }
    bool Update(const QString &, const QStringList &, TErrorTable &, const QString &) override
    {
        return true;
    }
};

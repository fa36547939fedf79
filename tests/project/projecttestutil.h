// Helpers shared by the project tests: a settings store without files, a fresh project in a
// temporary directory, and SQL checks on the database file itself.
#pragma once

#include "common/sqlite.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"
#include "testroot.h"

#include <QDir>
#include <QFileInfo>

inline void SetUpConfig(TFEConfig &config)
{
    config.phpExtensions = {"php", "inc"};
    config.xmlExtensions = {"xml", "glade"};
    config.htmlExtensions = {"htm", "html"};
    config.imageExtensions = {"png", "gif", "jpg", "bmp", "swf"};
    config.tagsEnabled = false;
}

// A database project named name in root/<dir>, saved once with the given files.
inline QString MakeProject(TProjectProp &p, const TTestRoot &root, const QString &dir,
                           const QString &name, const QStringList &fileNames,
                           int type = ptConsole)
{
    QDir(root.Path()).mkpath(dir);
    p.projectDirectory = root.File(dir);
    p.projectName = name;
    p.projectType = type;
    p.microWebPort = "8080";
    const QString db = root.File(dir + "/" + name + ".qvdb");
    p.SetProjectFileName(db);
    for (const QString &f : fileNames)
        p.AddFile(p.projectDirectory + "/" + f, true, false);
    return db;
}

inline QStringList Query(const QString &dbPath, const QString &sql)
{
    TSqliteDb db;
    db.Open(dbPath, TSqliteDb::ReadOnly);
    TSqliteStmt st(db, sql);
    QStringList rows;
    while (st.Step()) {
        QStringList cols;
        for (int i = 0; i < st.ColumnCount(); ++i)
            cols << (st.ColumnIsNull(i) ? QStringLiteral("NULL") : st.ColumnText(i));
        rows << cols.join('|');
    }
    return rows;
}

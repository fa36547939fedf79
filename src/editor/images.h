// The 16x16 pictures of the image lists that the toolbars, menus, project tree, editor tabs,
// tag views and debug toolbar show. They are drawn in code so they look the same on every
// desktop theme and need no resource files.
#pragma once

#include <QIcon>
#include <QList>

constexpr int EnabledImageCount = 31;
constexpr int DisabledImageCount = 30;
constexpr int TagImageCount = 8;
constexpr int MiscIconCount = 5;
constexpr int DebugIconCount = 7;
constexpr int ImageSize = 16;

// Indexes into the enabled list that other parts name.
enum TEnabledImage {
    imgMainFile = 0, imgCopy = 1, imgNewFile = 2, imgCut = 3, imgDelete = 4, imgSaveAll = 5,
    imgFolderClosed = 6, imgFolderOpen = 7, imgProperties = 8, imgBuild = 9, imgRun = 10,
    imgInterpret = 11, imgCloseFile = 12, imgDocument = 13, imgOpen = 14, imgPaste = 15,
    imgPrint = 16, imgHelp = 17, imgNewProject = 18, imgCloseProject = 19, imgRedo = 20,
    imgReplace = 21, imgSave = 22, imgFind = 23, imgFindNext = 24, imgClean = 25, imgUndo = 26,
    imgDeploy = 27, imgImageFile = 28, imgSaveAs = 29, imgPhpFile = 30
};

QList<QIcon> MakeEnabledImages();
// Grey, faded copies of the first DisabledImageCount enabled images.
QList<QIcon> MakeDisabledImages(const QList<QIcon> &enabled);
// 0 other, 1 constant, 2 variable or property, 3 function, 4 method, 5 editor file, 6 class,
// 7 file.
QList<QIcon> MakeTagImages();
// 0 project, 1 code navigator, 2 symbols, 3 build output, 4 program output.
QList<QIcon> MakeMiscIcons();
// 0 run, 1 step over, 2 step into, 3 run to cursor, 4 pause, 5 reset, 6 breakpoint.
QList<QIcon> MakeDebugIcons();

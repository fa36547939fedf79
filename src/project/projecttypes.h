// The project type codes, as project databases, makefiles and the compiler know them.
#pragma once

enum TProjectType : int {
    ptConsole = 0,
    ptGtk = 1,
    ptLibrary = 2,
    ptFastCGI = 3,
    ptMicroWeb = 4,
    ptCGI = 5,
};

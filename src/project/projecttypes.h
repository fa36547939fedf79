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

// Programs that start from a main file; libraries and web applications served by a web server
// (FastCGI, built-in server) can do without one.
inline bool TypeNeedsMainFile(int type)
{
    return type == ptConsole || type == ptGtk || type == ptCGI;
}

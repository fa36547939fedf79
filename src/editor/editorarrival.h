// A large text on its way into its editor's control, a few pieces per pass of the event loop:
// what the editor's opening and the arrival's steps (editorarrival.cpp) share.
#pragma once

#include "editor.h"
#include "textfile.h"

struct TEditor::TArrival {
    TextFile::TLoadedText text;
    qsizetype next = 0;         // the first byte not given yet
    bool readOnlyAfter = false; // the control's state once all is there
    bool reserved = false;      // the control has room for all of it
    int pendingLine = 0;        // where the caret goes once the line is there
};

// Above 0 while an editor's opening lets pending events run: pieces wait for a pass of their
// own rather than lengthen that one.
int &EditorOpeningDepth();

// Storage of the process-wide interface slots.
#include "editappintfs.h"

namespace AppSlots {
// Every slot starts empty, and ProjectCommands starts as a null pointer.
std::shared_ptr<IEditorFactory> EditorFactory;
IEditorPtr ActiveEditor;
IDebuggerPtr Debugger;
std::shared_ptr<IEditCommands> EditCommands;
std::shared_ptr<IFileCommands> FileCommands;
std::shared_ptr<ISearchCommands> SearchCommands;
IProjectCommands *ProjectCommands = nullptr;

// Resetting drops only these references. Shared objects live on while others hold them, and the
// project commands object is only forgotten, not deleted.
void ClearAll()
{
    EditorFactory.reset();
    ActiveEditor.reset();
    Debugger.reset();
    EditCommands.reset();
    FileCommands.reset();
    SearchCommands.reset();
    ProjectCommands = nullptr;
}
} // namespace AppSlots

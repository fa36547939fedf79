// The Editor Options command.
#include "editoroptionscommand.h"

#include "editor/commandsmodule.h"
#include "editor/editoroptionsdialog.h"
#include "editor/lexers.h"

#include "common/editappintfs.h"
#include "common/exceptions.h"
#include "common/userdialogs.h"
#include "settings/feconfig.h"

// The dialog is a child of this command, which deletes it along with itself. One dialog is reused
// for every Execute.
TEditorOptionsCommand::TEditorOptionsCommand(TCommandsDataModule *commands, TFEConfig *config,
                                             QWidget *parent)
    : QObject(parent), m_commands(commands), m_config(config), m_parent(parent),
      m_dialog(new TSynEditOptionsDialog(this))
{
}

bool TEditorOptionsCommand::Execute()
{
    // The editing highlighter is edited, while the default one is passed along for reference and
    // may be null. If the editing highlighter is missing, nothing is shown and the result is
    // false.
    auto *php = qobject_cast<TPhpHighlighter *>(m_commands->SynPHPSyn1);
    auto *reference = qobject_cast<TPhpHighlighter *>(m_commands->SynDefaultPHPSyn);
    if (!php)
        return false;
    m_dialog->SetHighlighter(*php, reference);
    if (!m_dialog->Execute(m_config->editorOptions, m_config->autoIndent, m_parent))
        return false;
    // Onto the editing highlighter and into the settings; open editors repaint.
    m_commands->SetPhpColours(m_dialog->GetHighlighter().Attributes());
    // A failed save is reported, but the colours already applied stay. The open editors are still
    // updated and the result stays true.
    try {
        m_config->SaveSettings();
    } catch (const Exception &e) {
        ShowError(e.message());
    }
    if (AppSlots::EditorFactory) {
        // Editors are reached by index through the factory, and empty slots are skipped.
        for (int i = 0; i < AppSlots::EditorFactory->GetEditorCount(); ++i) {
            if (IEditorPtr e = AppSlots::EditorFactory->GetEditor(i))
                e->ApplyEditorOptions();
        }
    }
    return true;
}

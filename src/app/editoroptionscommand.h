// Tools > Editor Options: runs the editor options dialog on the settings store's options with
// the commands module's PHP highlighter; on OK the edited colours go back to that highlighter
// (and into the settings), the settings files are written and every open editor takes the
// options at once.
#pragma once

#include <QObject>

class QWidget;
class TCommandsDataModule;
class TFEConfig;
class TSynEditOptionsDialog;

class TEditorOptionsCommand : public QObject {
    Q_OBJECT
public:
    TEditorOptionsCommand(TCommandsDataModule *commands, TFEConfig *config, QWidget *parent);

    // True when the user confirmed.
    bool Execute();
    TSynEditOptionsDialog *Dialog() const { return m_dialog; }

private:
    TCommandsDataModule *m_commands;
    TFEConfig *m_config;
    QWidget *m_parent;
    TSynEditOptionsDialog *m_dialog;
};

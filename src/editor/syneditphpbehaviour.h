// TSynEditPHPBehaviour: indents PHP as it is typed. Hooked into the editing control's command
// processing, it re-indents or indents after a line break, on Tab and when a closing brace is
// typed, in spaces mode (tabs to spaces) or tab mode. Each change is one undo step.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "settings/editorcommands.h"

class TSynEditor;

class TSynEditPHPBehaviour : public QObject {
    Q_OBJECT
public:
    explicit TSynEditPHPBehaviour(QObject *owner = nullptr);
    ~TSynEditPHPBehaviour() override;

    TSynEditor *Editor() const { return m_editor; }
    // Moves the command hook from the previous control to this one (null detaches).
    void SetEditor(TSynEditor *editor);

    // Whether the control's highlighter is the one the rules serve; without a check the rules
    // never apply.
    void SetHighlighterCheck(std::function<bool()> check) { m_highlighterCheck = std::move(check); }
    // The settings store's auto-indent switch, read at every command; on when not set.
    void SetAutoIndent(std::function<bool()> autoIndent) { m_autoIndent = std::move(autoIndent); }

    // The command hook itself.
    void DoEditorCommand(TEditorCommand command, QChar ch, bool after, bool &handled);

    // The pure measures of the rules, in the units of the mode: columns in spaces mode, tabs in
    // tab mode.
    static int IndentOf(const QString &line, bool parenRule, bool spacesMode, int tabWidth);
    static QString TrimLine(const QString &line);

private:
    void ApplyIndentRules(bool tab, bool &handled);
    void ApplyClosingBrace(bool &handled);
    int IndentOfLine(int line, bool parenRule) const;
    int PrevCodeLine(int line) const;
    int StatementEndAbove(int line) const;
    int NextCodeLine(int line) const;
    int MatchingBracketLine(long position) const;
    QString Amount(int n) const;
    void ReindentLine(int line, int n);
    void InsertAmount(int n);
    bool SpacesMode() const;
    int TabWidth() const;

    QPointer<TSynEditor> m_editor;
    int m_hookId = 0;
    std::function<bool()> m_highlighterCheck;
    std::function<bool()> m_autoIndent;
    bool m_busy = false;
};

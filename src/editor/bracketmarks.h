// The match marks of an editor window: whenever the caret, the selection or the text changes,
// the bracket at or just left of the caret and its partner are drawn bold, green when both were
// found and red when the partner is missing. With a selection no marks are drawn.
#pragma once

#include "syntokenmatch.h"

#include <QObject>
#include <QPointer>

class TSynEditor;

class TBracketMarks : public QObject {
    Q_OBJECT
public:
    static constexpr unsigned MatchedColor = 0x00DD00; // RGB
    static constexpr unsigned UnmatchedColor = 0xFF0000;

    explicit TBracketMarks(TSynEditor *editor);

    // What is drawn now: the FindTokenPartnerNear result (0 for no marks) and its matches.
    int Result() const { return m_result; }
    const TSynTokenMatches &Matches() const { return m_matches; }
    // Recomputes and redraws the marks (the control calls it after each change near the caret).
    void Update();

private:
    void DefineStyles();

    QPointer<TSynEditor> m_editor;
    TSynTokenMatches m_matches;
    int m_result = 0;
    bool m_painting = false; // guard against nested calls
    bool m_badStyle = false; // the marks were last drawn in the unmatched style
};

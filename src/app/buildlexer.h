// Colours of the Build pane: words blue, strings green, numbers purple, symbols maroon, and
// the highlighted error line white on blue.
#pragma once

#include <Qsci/qscilexercustom.h>

class TBuildLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    enum Style { Default = 0, Word = 1, String = 2, Number = 3, Symbol = 4, ErrorLine = 5 };
    explicit TBuildLexer(QObject *parent = nullptr);
    const char *language() const override { return "Build"; }
    QString description(int style) const override;
    void styleText(int start, int end) override;
    // The 1-based line drawn as the error line; -1 for none.
    void SetHighlightedLine(int line);
    int HighlightedLine() const { return m_line; }
    // The style of each character of one line, as styleText gives it (for tests).
    static QList<int> StylesOf(const QByteArray &line);

private:
    int m_line = -1;
};

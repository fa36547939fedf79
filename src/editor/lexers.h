// The concrete highlighters: a table-driven one for the fixed-colour languages, the PHP
// highlighter whose token colours the user may change, and the multi-language highlighter
// (HTML with embedded PHP). Each makes QScintilla lexers and paints them with its colours.
#pragma once

#include "highlighters.h"

#include <QPointer>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexersql.h>
#include <array>
#include <functional>

// One style of a lexer: an invalid colour or paper, or a negative font style, keeps the
// lexer's own.
struct TStyleSetting {
    int style = 0;
    QColor color;
    QColor paper;
    int fontStyle = -1; // fsBold | fsItalic | ... from settings/editoroptions.h
};

class TStyledHighlighter : public THighlighter {
    Q_OBJECT
public:
    using TLexerFactory = std::function<QsciLexer *(QObject *parent)>;

    TStyledHighlighter(const QString &languageName, const QString &filter, int exclusionMark,
                       TLexerFactory factory, const QList<TStyleSetting> &styles,
                       QObject *owner);

    QsciLexer *CreateLexer(QObject *parent) const override;
    void ApplyTo(QsciLexer *lexer) const override;
    const QList<TStyleSetting> &Styles() const { return m_styles; }

private:
    TLexerFactory m_factory;
    QList<TStyleSetting> m_styles;
};

// The HTML lexer with the keywords of PHP 8.2 for its PHP sections (the control's own list
// ends with PHP 5).
class TPhpHtmlLexer : public QsciLexerHTML {
    Q_OBJECT
public:
    using QsciLexerHTML::QsciLexerHTML;
    const char *keywords(int set) const override;
    // The PHP keywords, lower case, separated by blanks: the keyword tokens of PHP's tokenizer,
    // the magic constants and the reserved type and constant names.
    static QString PhpKeywords();
};

// The HTML lexer started in PHP mode, for files that are PHP throughout.
class TPhpScriptLexer : public TPhpHtmlLexer {
    Q_OBJECT
public:
    using TPhpHtmlLexer::TPhpHtmlLexer;
    const char *language() const override { return "PHP"; }
    const char *lexer() const override { return "phpscript"; }
};

// The SQL lexer with the MySQL dialect: hash comments, backslash escapes and the MySQL data
// types in a keyword set of their own so that they get their own colour.
class TMySqlLexer : public QsciLexerSQL {
    Q_OBJECT
public:
    explicit TMySqlLexer(QObject *parent = nullptr);
    const char *keywords(int set) const override;
};

class TPhpHighlighter : public THighlighter {
    Q_OBJECT
public:
    TPhpHighlighter(const QString &filter, int exclusionMark, QObject *owner);

    // The colours a PHP highlighter starts with.
    static THighlightAttribute InitialAttribute(TPhpTokenClass c);
    static TPhpAttributes InitialAttributes();
    // The lexer styles a token class paints.
    static QList<int> StylesOf(TPhpTokenClass c);

    THighlightAttribute Attribute(TPhpTokenClass c) const { return m_attributes[c]; }
    void SetAttribute(TPhpTokenClass c, const THighlightAttribute &attribute);
    const TPhpAttributes &Attributes() const { return m_attributes; }
    void SetAttributes(const TPhpAttributes &attributes);
    // Copies the colours of another PHP highlighter (the way back to the defaults).
    void Assign(const TPhpHighlighter &other) { SetAttributes(other.Attributes()); }

    QsciLexer *CreateLexer(QObject *parent) const override;
    // Paints the PHP styles of an HTML-family lexer; other styles are left alone.
    void ApplyTo(QsciLexer *lexer) const override;

private:
    TPhpAttributes m_attributes;
};

// A section of another language inside the multi-highlighter's default language.
struct TMultiScheme {
    QString name;
    QString startExpr;
    QString endExpr;
    QPointer<THighlighter> highlighter;
    QColor markerColor;
    QColor markerPaper;
};

class TMultiHighlighter : public THighlighter {
    Q_OBJECT
public:
    TMultiHighlighter(const QString &filter, int exclusionMark, QObject *owner);

    // A change of the default language's or a scheme's colours is a change of this one's.
    void SetDefaultHighlighter(THighlighter *highlighter);
    THighlighter *DefaultHighlighter() const { return m_default; }
    void AddScheme(const TMultiScheme &scheme);
    const QList<TMultiScheme> &Schemes() const { return m_schemes; }

    QsciLexer *CreateLexer(QObject *parent) const override;
    // The default language's colours, then each scheme's colours and its marker colours.
    void ApplyTo(QsciLexer *lexer) const override;

private:
    QPointer<THighlighter> m_default;
    QList<TMultiScheme> m_schemes;
};

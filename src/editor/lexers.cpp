// Lexer creation and painting for the concrete highlighters.
#include "lexers.h"

#include <Qsci/qscilexer.h>

namespace {

// A flag that is missing from fontStyle clears that attribute, so a style of 0 removes any bold or
// italic the lexer had; fsBold | fsItalic gives a bold, italic font with no underline or
// strike-out.
void SetFontStyle(QsciLexer *lexer, int style, int fontStyle)
{
    // Family and size stay as the editor set them; only the weight and slant flags change.
    QFont font = lexer->font(style);
    font.setBold(fontStyle & fsBold);
    font.setItalic(fontStyle & fsItalic);
    font.setUnderline(fontStyle & fsUnderline);
    font.setStrikeOut(fontStyle & fsStrikeOut);
    lexer->setFont(font, style);
}

// SCE_HPHP_COMPLEX_VARIABLE: "{$a->b}" inside a double-quoted string.
constexpr int PhpComplexVariable = 104;

} // namespace

// ---------------------------------------------------------------------------------------------

TStyledHighlighter::TStyledHighlighter(const QString &languageName, const QString &filter,
                                       int exclusionMark, TLexerFactory factory,
                                       const QList<TStyleSetting> &styles, QObject *owner)
    : THighlighter(languageName, filter, exclusionMark, owner), m_factory(std::move(factory)),
      m_styles(styles)
{
}

QsciLexer *TStyledHighlighter::CreateLexer(QObject *parent) const
{
    // The factory decides the lexer class. ApplyTo then changes only the styles listed in
    // m_styles, so every other style keeps the lexer class's own look.
    QsciLexer *lexer = m_factory(parent);
    ApplyTo(lexer);
    return lexer;
}

void TStyledHighlighter::ApplyTo(QsciLexer *lexer) const
{
    // A factory that returns null makes this a no-op, and CreateLexer then hands the null back.
    if (!lexer)
        return;
    // Entries are applied in list order, so a later entry for the same style overrides the valid
    // fields of an earlier one. Each field counts on its own: {style 5, a valid colour, an invalid
    // paper, fontStyle -1} changes only the foreground of style 5.
    for (const TStyleSetting &s : m_styles) {
        if (s.color.isValid())
            lexer->setColor(s.color, s.style);
        if (s.paper.isValid())
            lexer->setPaper(s.paper, s.style);
        if (s.fontStyle >= 0)
            SetFontStyle(lexer, s.style, s.fontStyle);
    }
}

// ---------------------------------------------------------------------------------------------

namespace {
// Checked against PHP's tokenizer by the tests.
constexpr const char *Php82Keywords =
    "__class__ __dir__ __file__ __function__ __halt_compiler __line__ __method__ "
    "__namespace__ __trait__ abstract and array as bool break callable case catch class clone "
    "const continue declare default die do echo else elseif empty enddeclare endfor endforeach "
    "endif endswitch endwhile enum eval exit extends false final finally float fn for foreach "
    "function global goto if implements include include_once instanceof insteadof int "
    "interface isset iterable list match mixed namespace never new null object or parent "
    "print private protected public readonly require require_once return self static string "
    "switch throw trait true try unset use var void while xor yield";
// The keyword set of the HTML lexer that serves PHP sections.
constexpr int PhpKeywordSet = 5;
} // namespace

const char *TPhpHtmlLexer::keywords(int set) const
{
    // All other sets fall through to the HTML lexer's own lists, so HTML and the other embedded
    // languages keep their keywords.
    if (set == PhpKeywordSet)
        return Php82Keywords;
    return QsciLexerHTML::keywords(set);
}

QString TPhpHtmlLexer::PhpKeywords()
{
    // The same list the lexer colours, so words offered elsewhere match the words painted as
    // keywords.
    return QString::fromLatin1(Php82Keywords);
}

// ---------------------------------------------------------------------------------------------

TMySqlLexer::TMySqlLexer(QObject *parent) : QsciLexerSQL(parent)
{
    // With this, a '#' starts a line comment, as in MySQL.
    setHashComments(true);
    // With this, a backslash escapes a quote inside a string, so the string does not end there.
    setBackslashEscapes(true);
}

const char *TMySqlLexer::keywords(int set) const
{
    // The lexer tries set 1 before set 5, so the types must not be in set 1.
    if (set == 1)
        return "accessible add after against algorithm all alter analyze and as asc auto_increment "
               "before begin between both by call cascade case change character charset check "
               "collate column columns comment commit constraint create cross current_date "
               "current_time current_timestamp database databases declare default delayed "
               "delete desc describe distinct distinctrow div do drop dual each else elseif "
               "end engine escape exists explain false fetch for force foreign from fulltext "
               "function grant group handler having high_priority if ignore in index infile "
               "inner insert interval into is join key keys kill leading leave left like limit "
               "lines load lock loop low_priority match mod modify natural not null on "
               "optimize option optionally or order outer outfile primary procedure purge "
               "read references regexp rename repeat replace require restrict return revoke "
               "right rlike rollback schema schemas select separator set show soundex "
               "spatial sql_calc_found_rows start starting straight_join table tables "
               "temporary terminated then to trailing transaction trigger true truncate "
               "union unique unlock unsigned update usage use using values view when where "
               "while with write xor zerofill";
    // A word listed here and in set 1 would only ever get set 1's colour (see above), so the types
    // are kept out of set 1.
    if (set == 5)
        return "bigint binary bit blob bool boolean char date datetime dec decimal double enum "
               "float int integer longblob longtext mediumblob mediumint mediumtext numeric "
               "real smallint text time timestamp tinyblob tinyint tinytext varbinary varchar "
               "year";
    // Sets other than 1 and 5 keep the base SQL lexer's lists.
    return QsciLexerSQL::keywords(set);
}

// ---------------------------------------------------------------------------------------------

TPhpHighlighter::TPhpHighlighter(const QString &filter, int exclusionMark, QObject *owner)
    : THighlighter(QStringLiteral("PHP"), filter, exclusionMark, owner),
      m_attributes(InitialAttributes())
{
}

THighlightAttribute TPhpHighlighter::InitialAttribute(TPhpTokenClass c)
{
    // Listing every enumerator without a default lets the compiler warn when a token class is
    // added and not handled here.
    switch (c) {
    case tcComment:
        return {RgbColor(0x00, 0x80, 0x00), clNone, 0};
    case tcIdent:
        return {RgbColor(0x00, 0x00, 0x00), clNone, fsBold};
    case tcKeyword:
        return {RgbColor(0x80, 0x00, 0x00), clNone, 0};
    case tcNumber:
        return {RgbColor(0x00, 0x00, 0x80), clNone, 0};
    case tcString:
        return {RgbColor(0x00, 0x00, 0xFF), clNone, 0};
    case tcSymbol:
        // No foreground colour, so symbols keep the lexer's default colour and only turn bold.
        return {clNone, clNone, fsBold};
    case tcVariable:
        return {RgbColor(0x00, 0x80, 0x80), clNone, 0};
    case tcSpace:
    // tcSpace and the count sentinel get a default-built attribute. tcSpace's background still
    // matters: ApplyTo uses it as the paper for all classes.
    case PhpTokenClassCount:
        break;
    }
    return {};
}

TPhpAttributes TPhpHighlighter::InitialAttributes()
{
    TPhpAttributes a;
    // Covers every index up to PhpTokenClassCount, tcSpace included, so the whole table starts
    // filled.
    for (int c = 0; c < PhpTokenClassCount; ++c)
        a[c] = InitialAttribute(TPhpTokenClass(c));
    return a;
}

QList<int> TPhpHighlighter::StylesOf(TPhpTokenClass c)
{
    // One token class may paint several lexer styles: tcString sets single- and double-quoted
    // strings alike, and tcIdent sets PHPDefault, the plain text of PHP sections.
    switch (c) {
    case tcComment:
        return {QsciLexerHTML::PHPComment, QsciLexerHTML::PHPCommentLine};
    case tcIdent:
        return {QsciLexerHTML::PHPDefault};
    case tcKeyword:
        return {QsciLexerHTML::PHPKeyword};
    case tcNumber:
        return {QsciLexerHTML::PHPNumber};
    case tcString:
        return {QsciLexerHTML::PHPDoubleQuotedString, QsciLexerHTML::PHPSingleQuotedString};
    case tcSymbol:
        return {QsciLexerHTML::PHPOperator};
    case tcVariable:
        // The third entry is the raw style number from the constant above.
        return {QsciLexerHTML::PHPVariable, QsciLexerHTML::PHPDoubleQuotedVariable,
                PhpComplexVariable};
    case tcSpace:
    // No style of its own, so ApplyTo paints nothing directly for tcSpace.
    case PhpTokenClassCount:
        break;
    }
    return {};
}

void TPhpHighlighter::SetAttribute(TPhpTokenClass c, const THighlightAttribute &attribute)
{
    // The range check rejects numbers cast into the enum beyond its values. The equality check
    // keeps the signal from firing when nothing changes.
    if (c < 0 || c >= PhpTokenClassCount || m_attributes[c] == attribute)
        return;
    // Stored before the signal, so handlers that read Attribute() already see the new value.
    m_attributes[c] = attribute;
    emit attributesChanged();
}

void TPhpHighlighter::SetAttributes(const TPhpAttributes &attributes)
{
    // The whole table is compared and replaced at once, so changing many classes emits one signal,
    // not one per class.
    if (m_attributes == attributes)
        return;
    m_attributes = attributes;
    emit attributesChanged();
}

QsciLexer *TPhpHighlighter::CreateLexer(QObject *parent) const
{
    // Always the PHP-mode lexer: files of this highlighter are PHP from the first byte, with no
    // "<?" needed.
    auto *lexer = new TPhpScriptLexer(parent);
    ApplyTo(lexer);
    return lexer;
}

void TPhpHighlighter::ApplyTo(QsciLexer *lexer) const
{
    if (!lexer)
        return;
    // White space shows the space class's background; without one, the editor's paper.
    const QColor paper =
        ColorFromTColor(m_attributes[tcSpace].background, lexer->defaultPaper());
    for (int c = 0; c < PhpTokenClassCount; ++c) {
        const auto tc = TPhpTokenClass(c);
        const THighlightAttribute &a = m_attributes[c];
        // An unset foreground falls back to the lexer's default colour, and an unset background to
        // the paper chosen above. tcSymbol starts with neither set, so symbols use the default
        // colour on the space class's paper, or on the editor's paper if that is unset too.
        const QColor color = ColorFromTColor(a.foreground, lexer->defaultColor());
        const QColor back = ColorFromTColor(a.background, paper);
        for (int style : StylesOf(tc)) {
            lexer->setColor(color, style);
            lexer->setPaper(back, style);
            // Unlike the table-driven highlighter there is no "keep" value here: each style gets
            // the class's flags, and a 0 clears any bold or italic.
            SetFontStyle(lexer, style, a.style);
        }
    }
}

// ---------------------------------------------------------------------------------------------

TMultiHighlighter::TMultiHighlighter(const QString &filter, int exclusionMark, QObject *owner)
    : THighlighter(QStringLiteral("General Multi-Highlighter"), filter, exclusionMark, owner)
{
}

void TMultiHighlighter::SetDefaultHighlighter(THighlighter *highlighter)
{
    // Removes every connection from the old highlighter to this one, so a replaced highlighter's
    // changes stop reaching it. Setting the same highlighter again still leaves exactly one
    // connection. A destroyed default has already turned m_default null through QPointer, so it is
    // skipped.
    if (m_default)
        disconnect(m_default, nullptr, this, nullptr);
    m_default = highlighter;
    // Connecting signal to signal re-emits this highlighter's attributesChanged whenever the
    // default's fires.
    if (highlighter)
        connect(highlighter, &THighlighter::attributesChanged, this,
                &THighlighter::attributesChanged);
}

void TMultiHighlighter::AddScheme(const TMultiScheme &scheme)
{
    // Duplicates are not checked: adding the same highlighter in two schemes connects it twice, so
    // one change of it is forwarded twice.
    m_schemes.append(scheme);
    if (scheme.highlighter)
        connect(scheme.highlighter, &THighlighter::attributesChanged, this,
                &THighlighter::attributesChanged);
}

QsciLexer *TMultiHighlighter::CreateLexer(QObject *parent) const
{
    // Starts in HTML mode, unlike the PHP highlighter's lexer, so PHP is only lexed between the
    // markers.
    auto *lexer = new TPhpHtmlLexer(parent);
    ApplyTo(lexer);
    return lexer;
}

void TMultiHighlighter::ApplyTo(QsciLexer *lexer) const
{
    if (!lexer)
        return;
    // The default language is painted first, so a scheme that sets the same styles overrides it.
    if (m_default)
        m_default->ApplyTo(lexer);
    // Schemes are painted in the order they were added. Every scheme writes the same PHPStart
    // style, so the last scheme with a valid marker colour or paper decides that value. Schemes
    // whose highlighter was destroyed are null through QPointer and only their markers apply.
    for (const TMultiScheme &scheme : m_schemes) {
        if (scheme.highlighter)
            scheme.highlighter->ApplyTo(lexer);
        // The HTML lexer gives "<?" and "?>" one style of their own.
        if (scheme.markerColor.isValid())
            lexer->setColor(scheme.markerColor, QsciLexerHTML::PHPStart);
        if (scheme.markerPaper.isValid())
            lexer->setPaper(scheme.markerPaper, QsciLexerHTML::PHPStart);
    }
}

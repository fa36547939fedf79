// The search dialogs' road and the search over the editing control's text.
#include "editorsearch.h"

#include "editorform.h"
#include "searchstate.h"
#include "syneditor.h"
#include "textsearchdialog.h"

#include "common/userdialogs.h"
#include "textsearch/textmatcher.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <QCheckBox>
#include <QRegularExpression>
#include <QUtf8StringView>
#include <algorithm>
#include <memory>
#include <vector>

namespace EditorSearch {

namespace {

using Sci = QsciScintillaBase;

// Successive matches in the live text, in the search direction.
class TMatchSource {
public:
    virtual ~TMatchSource() = default;
    virtual bool Next(long &start, long &end) = 0;
    virtual QByteArray Replacement(const QString &replaceText) = 0;
    // The current match was replaced by newLength bytes.
    virtual void Replaced(long newLength) = 0;
};

// The control's own search in its target.
class TPlainSource : public TMatchSource {
public:
    TPlainSource(TSynEditor *ed, const QString &text, int flags, bool backwards, long cursor,
                 long scopeStart, long scopeEnd)
        : m_ed(ed), m_text(text.toUtf8()), m_backwards(backwards), m_cursor(cursor),
          m_scopeStart(scopeStart), m_scopeEnd(scopeEnd)
    {
        ed->SendScintilla(Sci::SCI_SETSEARCHFLAGS, long(flags));
    }
    bool Next(long &start, long &end) override
    {
        if (m_backwards)
            m_ed->SendScintilla(Sci::SCI_SETTARGETRANGE, m_cursor, m_scopeStart);
        else
            m_ed->SendScintilla(Sci::SCI_SETTARGETRANGE, m_cursor, m_scopeEnd);
        const long found = m_ed->SendScintilla(Sci::SCI_SEARCHINTARGET, long(m_text.size()),
                                               m_text.constData());
        if (found < 0)
            return false;
        start = m_start = found;
        end = m_end = m_ed->SendScintilla(Sci::SCI_GETTARGETEND);
        m_cursor = m_backwards ? start : end;
        return true;
    }
    QByteArray Replacement(const QString &replaceText) override { return replaceText.toUtf8(); }
    void Replaced(long newLength) override
    {
        if (!m_backwards) {
            m_scopeEnd += newLength - (m_end - m_start);
            m_cursor = m_start + newLength;
        }
    }

private:
    TSynEditor *m_ed;
    QByteArray m_text;
    bool m_backwards;
    long m_cursor, m_scopeStart, m_scopeEnd;
    long m_start = 0, m_end = 0;
};

// Unit offsets of a decoded text to byte offsets of its document and back, moving forward
// only: a search walks its text once.
class TOffsetWalker {
public:
    TOffsetWalker(const QString &text, bool latin1, long bomBytes)
        : m_text(text), m_latin1(latin1), m_byte(bomBytes)
    {
    }
    long ToByte(qsizetype target)
    {
        while (m_unit < target)
            Step();
        return m_byte;
    }
    // The first unit at or after the byte.
    qsizetype ToUnit(long target)
    {
        while (m_byte < target && m_unit < m_text.size())
            Step();
        return m_unit;
    }
    // The end of a match that starts at unit: matches found from every place may end before
    // one found earlier, so their ends are counted from their starts.
    long EndByte(const QRegularExpressionMatch &m)
    {
        long end = ToByte(m.capturedStart());
        const QStringView v = m.capturedView();
        for (qsizetype i = 0; i < v.size(); ++i)
            end += Bytes(v, i);
        return end;
    }

private:
    // The bytes of the character at i; i passes over the low half of a surrogate pair.
    long Bytes(QStringView s, qsizetype &i) const
    {
        const char16_t c = s[i].unicode();
        if (m_latin1 || c < 0x80)
            return 1;
        if (c < 0x800)
            return 2;
        if (QChar::isHighSurrogate(c) && i + 1 < s.size()) {
            ++i;
            return 4;
        }
        return 3;
    }
    void Step()
    {
        m_byte += Bytes(m_text, m_unit);
        ++m_unit;
    }

    const QString &m_text;
    bool m_latin1;
    long m_byte;
    qsizetype m_unit = 0;
};

// QRegularExpression over a copy of the text taken when the search starts; replacements made
// since are accounted for by the byte difference they caused. Forwards, the expression runs
// from the cursor, so a match that starts there is found even when one starting earlier
// would overlap it; backwards, the last match that ends by the cursor is taken, whatever
// started before it. A search that continues from the caret passes over an empty match at
// the caret, as it passes over a found text: otherwise it could never leave it.
class TRegexSource : public TMatchSource {
public:
    TRegexSource(TSynEditor *ed, const QRegularExpression &re, bool backwards, long cursor,
                 long scopeStart, long scopeEnd, bool continuing)
        : m_backwards(backwards)
    {
        const long length = ed->SendScintilla(Sci::SCI_GETLENGTH);
        const char *raw = reinterpret_cast<const char *>(ed->SendScintilla(Sci::SCI_GETCHARACTERPOINTER));
        const QByteArray bytes = QByteArray::fromRawData(raw, length);
        // Text that is not UTF-8 is searched byte by byte, so positions still fit; a byte
        // order mark counts in the positions though no pattern sees it.
        qsizetype bom = 0;
        m_text = TextSearch::ExpressionText(bytes, m_latin1, bom);
        TOffsetWalker walk(m_text, m_latin1, long(bom));
        const auto passOver = [&](long s, long e) { return continuing && s == e && s == cursor; };
        constexpr auto check = QRegularExpression::DontCheckSubjectStringMatchOption;
        if (!backwards) {
            auto it = re.globalMatch(m_text, walk.ToUnit(cursor), QRegularExpression::NormalMatch,
                                     check);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                const long s = walk.ToByte(m.capturedStart());
                const long e = walk.EndByte(m);
                if (e > scopeEnd)
                    break;
                if (!passOver(s, e))
                    m_matches.push_back({s, e, m});
            }
            m_index = -1;
            return;
        }
        // Every place a match starts, then from the cursor back the last that fits, the last
        // that ends by where that one starts, and so on.
        std::vector<TMatch> all;
        for (qsizetype from = walk.ToUnit(scopeStart); from <= m_text.size();) {
            const QRegularExpressionMatch m =
                re.match(m_text, from, QRegularExpression::NormalMatch, check);
            if (!m.hasMatch())
                break;
            const long s = walk.ToByte(m.capturedStart());
            if (s > cursor)
                break;
            const long e = walk.EndByte(m);
            if (e <= cursor && !passOver(s, e))
                all.push_back({s, e, m});
            from = m.capturedStart() + 1;
        }
        long limit = cursor;
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            const bool emptyAtTaken = it->start == it->end && it->start == limit &&
                                      !m_matches.empty();
            if (it->end <= limit && !emptyAtTaken) {
                m_matches.push_back(*it);
                limit = it->start;
            }
        }
        std::reverse(m_matches.begin(), m_matches.end());
        m_index = qsizetype(m_matches.size());
    }
    bool Next(long &start, long &end) override
    {
        m_index += m_backwards ? -1 : 1;
        if (m_index < 0 || m_index >= qsizetype(m_matches.size()))
            return false;
        const TMatch &m = m_matches[size_t(m_index)];
        start = m.start + (m_backwards ? 0 : m_delta);
        end = m.end + (m_backwards ? 0 : m_delta);
        return true;
    }
    QByteArray Replacement(const QString &replaceText) override
    {
        const QString r = ExpandReplacement(m_matches[size_t(m_index)].match, replaceText);
        return m_latin1 ? r.toLatin1() : r.toUtf8();
    }
    void Replaced(long newLength) override
    {
        const TMatch &m = m_matches[size_t(m_index)];
        m_delta += newLength - (m.end - m.start);
    }

private:
    struct TMatch {
        long start, end;
        QRegularExpressionMatch match;
    };
    QString m_text;
    std::vector<TMatch> m_matches;
    qsizetype m_index = 0;
    long m_delta = 0;
    bool m_backwards;
    bool m_latin1 = false;
};

TConfirmReplaceDialog::TAnswer AskReplace(TEditorForm *form, long start, const QString &found,
                                          std::unique_ptr<TConfirmReplaceDialog> &dialog)
{
    TSynEditor *ed = form->SynEditor;
    const QPoint topLeft = ed->viewport()->mapToGlobal(
        QPoint(int(ed->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, start)),
               int(ed->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, start))));
    const QRect rect(form->mapToGlobal(QPoint(0, 0)), form->size());
    if (!dialog)
        dialog = std::make_unique<TConfirmReplaceDialog>(nullptr);
    dialog->PrepareShow(found);
    // The window system places the frame, title bar included: a dialog not shown yet has no
    // frame, so the editor's own window tells how large one is.
    const QWindow *framed = dialog->windowHandle() && dialog->isVisible()
                                ? dialog->windowHandle()
                                : form->window()->windowHandle();
    const QMargins frame = framed ? framed->frameMargins() : QMargins();
    const QSize outer = dialog->size().grownBy(frame);
    const QScreen *screen = ed->screen();
    dialog->move(ConfirmDialogPosition(rect, outer, topLeft, ed->LineHeight(),
                                       screen ? screen->availableGeometry() : QRect()));
    return TConfirmReplaceDialog::TAnswer(DialogRunner()(dialog.get()));
}

// Replaces the occurrence at start..end and all that follow it; returns how many followed.
int ReplaceRest(TSynEditor *ed, TMatchSource &source, long start, long end,
                const QByteArray &with, bool backwards, long &caretAfter)
{
    struct TPiece {
        long start, end;
        QByteArray with;
    };
    std::vector<TPiece> pieces{{start, end, with}};
    while (source.Next(start, end))
        pieces.push_back({start, end, source.Replacement(SearchState().replaceText)});
    if (backwards)
        std::reverse(pieces.begin(), pieces.end());
    const long first = pieces.front().start;
    const long last = pieces.back().end;
    const char *text = reinterpret_cast<const char *>(ed->SendScintilla(Sci::SCI_GETCHARACTERPOINTER));
    QByteArray out;
    out.reserve(last - first + qsizetype(pieces.size()) * with.size());
    long at = first;
    for (const TPiece &p : pieces) {
        out.append(text + at, p.start - at);
        out.append(p.with);
        at = p.end;
    }
    ed->SendScintilla(Sci::SCI_SETTARGETRANGE, first, last);
    ed->SendScintilla(Sci::SCI_REPLACETARGET, long(out.size()), out.constData());
    caretAfter = backwards ? first : first + long(out.size());
    return int(pieces.size()) - 1;
}

} // namespace

std::function<int(QDialog *)> &DialogRunner()
{
    static std::function<int(QDialog *)> runner = [](QDialog *d) { return d->exec(); };
    return runner;
}

int SearchOptions(bool replace, bool backwards, bool continueFromCaret)
{
    const TSearchState &s = SearchState();
    int o = 0;
    if (replace)
        o |= ssoReplace | ssoReplaceAll | ssoPrompt;
    if (backwards)
        o |= ssoBackwards;
    if (s.caseSensitive)
        o |= ssoMatchCase;
    if (!continueFromCaret)
        o |= ssoEntireScope;
    if (s.selectedOnly)
        o |= ssoSelectedOnly;
    if (s.wholeWords)
        o |= ssoWholeWord;
    return o;
}

QPoint ConfirmDialogPosition(const QRect &r, const QSize &d, const QPoint &found, int lineHeight,
                             const QRect &screen)
{
    const int y1 = found.y();
    const int y2 = y1 + lineHeight;
    int x;
    if (d.width() >= r.width()) {
        x = r.left() - (d.width() - r.width()) / 2;
    } else {
        x = found.x();
        if (x + d.width() > r.right() + 1)
            x = r.right() + 1 - d.width();
    }
    const int above = y1 - d.height() - 4;
    const int below = y2 + 4;
    int y = y2 > r.top() + r.height() * 2 / 3 ? above : below;
    if (screen.isValid()) {
        // A window system pushes a dialog that leaves the screen back onto it, over the very
        // line it asks about: the other side of the line is taken while it fits.
        if (y == below && below + d.height() > screen.bottom() + 1 && above >= screen.top())
            y = above;
        else if (y == above && above < screen.top() &&
                 below + d.height() <= screen.bottom() + 1)
            y = below;
        x = qMax(screen.left(), qMin(x, screen.right() + 1 - d.width()));
    }
    return QPoint(x, y);
}

QString ExpandReplacement(const QRegularExpressionMatch &match, const QString &replacement)
{
    return TextSearch::ExpandReplacement(match, replacement);
}

int SearchReplace(TEditorForm *form, bool replace, bool backwards)
{
    const TSearchState &state = SearchState();
    TSynEditor *ed = form->SynEditor;
    const int options = SearchOptions(replace, backwards, form->searchFromCaret);
    if (state.searchText.isEmpty())
        return 0;

    const long length = ed->SendScintilla(Sci::SCI_GETLENGTH);
    const long selStart = ed->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long selEnd = ed->SendScintilla(Sci::SCI_GETSELECTIONEND);
    const bool selection = selEnd > selStart;
    long scopeStart = 0, scopeEnd = length;
    if ((options & ssoSelectedOnly) && selection) {
        scopeStart = selStart;
        scopeEnd = selEnd;
    }
    const bool continuing =
        !(options & ssoEntireScope) && !((options & ssoSelectedOnly) && selection);
    long cursor;
    if (!continuing)
        cursor = backwards ? scopeEnd : scopeStart;
    else
        cursor = backwards ? selStart : selEnd; // a found text is passed over

    std::unique_ptr<TMatchSource> source;
    if (state.regularExpression) {
        QRegularExpression::PatternOptions po = QRegularExpression::MultilineOption;
        if (!(options & ssoMatchCase))
            po |= QRegularExpression::CaseInsensitiveOption;
        QString pattern = state.searchText;
        if (options & ssoWholeWord)
            pattern = QStringLiteral("\\b(?:%1)\\b").arg(pattern);
        const QRegularExpression re(TextSearch::LinePattern(pattern), po);
        if (!re.isValid()) {
            UserDialogs().MessageBox(TMsgKind::Error, QString(), re.errorString(), mbOK, mrOK);
            return 0;
        }
        source = std::make_unique<TRegexSource>(ed, re, backwards, cursor, scopeStart, scopeEnd,
                                                continuing);
    } else {
        int flags = 0;
        if (options & ssoMatchCase)
            flags |= Sci::SCFIND_MATCHCASE;
        if (options & ssoWholeWord)
            flags |= Sci::SCFIND_WHOLEWORD;
        source = std::make_unique<TPlainSource>(ed, state.searchText, flags, backwards, cursor,
                                                scopeStart, scopeEnd);
    }

    int found = 0;
    bool prompt = options & ssoPrompt;
    std::unique_ptr<TConfirmReplaceDialog> confirm;
    long start = 0, end = 0, caretAfter = -1;
    if (replace)
        ed->beginUndoAction(); // the whole replacement is one undo step
    while (source->Next(start, end)) {
        ++found;
        if (!replace) {
            ed->SendScintilla(Sci::SCI_SETSEL, backwards ? end : start, backwards ? start : end);
            break;
        }
        const QByteArray with = source->Replacement(state.replaceText);
        TConfirmReplaceDialog::TAnswer answer = TConfirmReplaceDialog::Yes;
        if (prompt) {
            ed->SendScintilla(Sci::SCI_SETSEL, start, end);
            QByteArray foundBytes(end - start + 1, '\0');
            ed->SendScintilla(Sci::SCI_GETTEXTRANGE, start, end, foundBytes.data());
            foundBytes.truncate(end - start);
            const QString foundText = QString::fromUtf8(foundBytes);
            answer = foundBytes == with ? TConfirmReplaceDialog::No
                                        : AskReplace(form, start, foundText, confirm);
        }
        if (answer == TConfirmReplaceDialog::Cancel)
            break;
        if (answer == TConfirmReplaceDialog::YesToAll || !prompt) {
            // Every remaining occurrence: gathered first, then replaced by one change of the
            // text, which keeps a replacement of many thousands fast.
            found += ReplaceRest(ed, *source, start, end, with, backwards, caretAfter);
            break;
        }
        if (answer == TConfirmReplaceDialog::No)
            continue;
        ed->SendScintilla(Sci::SCI_SETTARGETRANGE, start, end);
        ed->SendScintilla(Sci::SCI_REPLACETARGET, long(with.size()), with.constData());
        source->Replaced(long(with.size()));
        // The caret goes there once at the end: moving it each time would scroll each time.
        caretAfter = backwards ? start : start + long(with.size());
    }
    if (replace)
        ed->endUndoAction();
    if (caretAfter >= 0)
        ed->SendScintilla(Sci::SCI_GOTOPOS, caretAfter);
    confirm.reset();
    if (found == 0) {
        const long to = backwards ? selStart : selEnd;
        ed->SendScintilla(Sci::SCI_SETSEL, to, to);
        UserDialogs().MessageBox(TMsgKind::Information, QString(), QString::fromLatin1(NotFound),
                                 mbOK, mrOK);
    } else {
        ed->SendScintilla(Sci::SCI_SCROLLCARET);
    }
    return found;
}

void ShowDialog(TEditorForm *form, bool replace)
{
    TSearchState &s = SearchState();
    std::unique_ptr<TTextSearchDialog> dialog(replace ? new TTextReplaceDialog(form)
                                                      : new TTextSearchDialog(form));
    auto *rd = replace ? static_cast<TTextReplaceDialog *>(dialog.get()) : nullptr;
    dialog->SetSearchBackwards(s.backwards);
    dialog->cbSearchCaseSensitive->setChecked(s.caseSensitive);
    dialog->cbSearchWholeWords->setChecked(s.wholeWords);
    dialog->cbSearchFromCursor->setChecked(s.fromCaret);
    dialog->cbSearchSelectedOnly->setChecked(s.selectedOnly);
    dialog->cbRegularExpression->setChecked(s.regularExpression);
    dialog->SetSearchTextHistory(SearchHistory::Split(s.searchHistory));
    dialog->SetSearchText(s.searchText);
    if (rd) {
        rd->SetReplaceTextHistory(SearchHistory::Split(s.replaceHistory));
        rd->SetReplaceText(s.replaceText);
    }
    if (DialogRunner()(dialog.get()) != QDialog::Accepted)
        return;
    s.backwards = dialog->SearchBackwards();
    s.caseSensitive = dialog->cbSearchCaseSensitive->isChecked();
    s.fromCaret = dialog->cbSearchFromCursor->isChecked();
    s.selectedOnly = dialog->cbSearchSelectedOnly->isChecked();
    s.wholeWords = dialog->cbSearchWholeWords->isChecked();
    s.regularExpression = dialog->cbRegularExpression->isChecked();
    s.searchText = dialog->SearchText();
    s.searchHistory = SearchHistory::Join(dialog->SearchTextHistory());
    if (rd) {
        s.replaceText = rd->ReplaceText();
        s.replaceHistory = SearchHistory::Join(rd->ReplaceTextHistory());
    }
    form->searchFromCaret = s.fromCaret;
    if (!s.searchText.isEmpty()) {
        SearchReplace(form, replace, s.backwards);
        form->searchFromCaret = true;
    }
}

} // namespace EditorSearch

// A large file's text coming into its editor in pieces over several passes of the event loop,
// read-only until all is in, then styled to its end while the editor is idle.
#include "editorarrival.h"

#include "editorfactory.h"
#include "editorform.h"

#include "common/exceptions.h"
#include "common/userdialogs.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {
// What one pass of the event loop may spend giving the control its pieces: a time, and a count
// that keeps a fast machine from taking the whole text in one pass.
constexpr int ArrivalPassMs = 12;
constexpr int ArrivalPiecesPerPass = 4;
constexpr qsizetype ArrivalLineBytes = 1024; // the longest mean line that arrives in pieces
constexpr int IdleStylingCheckMs = 200;
int OpeningDepth = 0;
} // namespace

int &EditorOpeningDepth()
{
    return OpeningDepth;
}

void TEditor::LoadText(bool inPieces)
{
    TSynEditor *ed = m_window->SynEditor;
    ed->suppressLineNotifications = true;
    try {
        TextFile::TLoadedText text = TextFile::Read(m_filePath);
        m_encoding = text.encoding;
        m_longLines = text.split;
        // Text in long lines is given at once: the control lays out every line in view anew
        // at each pass that adds lines, and long lines make that the costly part.
        const qsizetype size = text.document.size();
        if (inPieces && size > TextFile::LargeTextBytes && !text.split
            && size / qMax(1, text.lineCount) <= ArrivalLineBytes) {
            // The first piece now, so that the top of the file shows at once; the control stays
            // read-only until the last piece is in.
            auto arrival = std::make_unique<TArrival>();
            arrival->readOnlyAfter = ed->isReadOnly();
            ed->setReadOnly(true);
            TextFile::BeginDocument(ed, text.document, text.utf8);
            arrival->next = TextFile::AppendPiece(ed, text.document, 0, TextFile::PieceBytes);
            arrival->text = std::move(text);
            m_arrival = std::move(arrival);
        } else {
            TextFile::SetDocumentBytes(ed, text.document, text.utf8);
        }
    } catch (const EFileError &) {
        // An unreadable file is shown empty and read-only, so that a save cannot replace it
        // with nothing.
        m_encoding = TextFile::Detect(QByteArray());
        ShowError(QString::fromLatin1(EditorText::OpenFailed).arg(m_filePath));
        ed->setReadOnly(true);
    }
    ed->suppressLineNotifications = false;
}

void TEditor::ScheduleArrival()
{
    if (!m_arrival || !m_window)
        return;
    // Tied to the window: a closed editor takes no more pieces.
    QTimer::singleShot(0, m_window, [self = weak_from_this()] {
        if (const TEditorPtr e = self.lock())
            e->ArrivalStep();
    });
}

void TEditor::ArrivalStep()
{
    if (!m_arrival || !m_window)
        return;
    if (EditorOpeningDepth() > 0) {
        ScheduleArrival();
        return;
    }
    TSynEditor *ed = m_window->SynEditor;
    const QByteArray &bytes = m_arrival->text.document;
    if (!m_arrival->reserved) {
        // A pass of its own: room for the whole text, so that no piece has to move it.
        m_arrival->reserved = true;
        TextFile::ReserveDocument(ed, bytes.size());
        ScheduleArrival();
        return;
    }
    QElapsedTimer pass;
    pass.start();
    ed->suppressLineNotifications = true;
    int pieces = 0;
    do {
        m_arrival->next = TextFile::AppendPiece(ed, bytes, m_arrival->next, TextFile::PieceBytes);
    } while (m_arrival->next < bytes.size() && pass.elapsed() < ArrivalPassMs
             && ++pieces < ArrivalPiecesPerPass);
    ed->suppressLineNotifications = false;
    if (m_arrival->next < bytes.size())
        ScheduleArrival();
    else
        EndArrival();
}

void TEditor::FinishArrival()
{
    if (!m_arrival || !m_window)
        return;
    TSynEditor *ed = m_window->SynEditor;
    ed->suppressLineNotifications = true;
    m_arrival->next = TextFile::AppendPiece(ed, m_arrival->text.document, m_arrival->next,
                                            m_arrival->text.document.size());
    ed->suppressLineNotifications = false;
    EndArrival();
}

void TEditor::EndArrival()
{
    const std::unique_ptr<TArrival> arrival = std::move(m_arrival);
    TSynEditor *ed = m_window->SynEditor;
    TextFile::EndDocument(ed);
    ed->setReadOnly(m_debugLocked || arrival->readOnlyAfter);
    if (arrival->pendingLine > 0)
        ed->GotoLineCentred(arrival->pendingLine);
    m_window->SynEditorStatusChange(TEditorForm::scAll);
    // Styled to the end while the window is idle and shown, in slices the control sizes by
    // time, so that a jump far down does not style the whole file in one paint. Back to
    // styling on demand once done: after each edit the control would restyle all below it.
    ed->SendScintilla(QsciScintillaBase::SCI_SETIDLESTYLING,
                      long(QsciScintillaBase::SC_IDLESTYLING_ALL));
    WatchIdleStyling();
}

void TEditor::DropArrival()
{
    if (!m_arrival)
        return;
    if (m_window)
        m_window->SynEditor->setReadOnly(m_debugLocked || m_arrival->readOnlyAfter);
    m_arrival.reset();
}

void TEditor::WatchIdleStyling()
{
    if (!m_window)
        return;
    QTimer::singleShot(IdleStylingCheckMs, m_window, [self = weak_from_this()] {
        const TEditorPtr e = self.lock();
        if (!e || !e->m_window)
            return;
        TSynEditor *ed = e->m_window->SynEditor;
        if (ed->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED)
            < ed->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) && !ed->isModified())
            e->WatchIdleStyling();
        else
            ed->SendScintilla(QsciScintillaBase::SCI_SETIDLESTYLING,
                              long(QsciScintillaBase::SC_IDLESTYLING_NONE));
    });
}

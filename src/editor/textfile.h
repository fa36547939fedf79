// Byte-exact loading and saving of text files for the editing control. A file with a UTF-16
// byte order mark is edited as Unicode and written back as UTF-16 with its mark; every other
// file is 8-bit text whose bytes go into the control unchanged (UTF-8 mode when they are valid
// UTF-8, single-byte mode otherwise), so that what the user did not touch is written back byte
// for byte: line endings, a missing final newline, NUL bytes and stray high bytes included.
#pragma once

#include "editor/textsearch/textencoding.h"

#include <QByteArray>
#include <QString>

class QsciScintilla;

namespace TextFile {

// QsciScintilla's end-of-line mode for the first line break in the bytes (LF when none), so
// that lines the user adds match the file's own.
int DetectEolMode(const QByteArray &documentBytes);

// The control's text as raw bytes, NUL bytes included.
QByteArray DocumentBytes(QsciScintilla *editor);
// Replaces the control's text by raw bytes in UTF-8 or single-byte mode, without converting
// line endings; clears the undo history and the modified flag.
void SetDocumentBytes(QsciScintilla *editor, const QByteArray &bytes, bool utf8);

// The longest line the control is given whole. Laying out a line costs time in proportion to
// its length at every repaint, so a file with longer lines (a megabyte of minified data on
// one line) would freeze the window.
inline constexpr qsizetype LongLineLimit = 65536;
// The bytes with a line feed inserted wherever a line would pass limit bytes (never inside a
// UTF-8 sequence when utf8); split tells whether any was inserted.
QByteArray SplitLongLines(const QByteArray &bytes, qsizetype limit, bool utf8, bool &split);

// A file read and decoded for the control, not yet given to it.
struct TLoadedText {
    QByteArray document; // the bytes the control shows
    TTextEncoding encoding = TTextEncoding::Utf8;
    bool utf8 = true;   // the control's mode for document
    bool split = false; // lines longer than LongLineLimit were broken for display
    int lineCount = 0;  // as the user counts them (see CountLines)
};
// Reads and decodes a file; raises EFileError when it cannot be read.
TLoadedText Read(const QString &path);
// Lines as the user counts them: none in an empty text, and a final line break ends the last
// line rather than starting another. Breaks are LF, CR LF and a lone CR, as the control's.
int CountLines(const QByteArray &documentBytes);

// A large text is given to the control in pieces, one or a few per pass of the event loop, so
// that no pass holds the window for long. BeginDocument empties the control and prepares it
// for bytes (undo collection off, line ends and mode as theirs); AppendPiece adds the piece of
// bytes from 'from', at most maxBytes ending after a line break when one is in reach (never
// inside a character), and returns where the next piece starts; EndDocument leaves the text
// with an empty undo history and unmodified. Text keeps its read-only state throughout.
inline constexpr qsizetype PieceBytes = 256 * 1024;
// Texts above this size arrive in pieces when an editor opens them.
inline constexpr qsizetype LargeTextBytes = 1024 * 1024;
void BeginDocument(QsciScintilla *editor, const QByteArray &bytes, bool utf8);
// Makes room for a text of size bytes at once, so that pieces appended later never move it.
void ReserveDocument(QsciScintilla *editor, qsizetype size);
qsizetype AppendPiece(QsciScintilla *editor, const QByteArray &bytes, qsizetype from,
                      qsizetype maxBytes);
void EndDocument(QsciScintilla *editor);

// Loads a file into the control and returns how it is to be written back. Lines longer than
// LongLineLimit are shown split (splitLongLines, when given, tells whether that happened; the
// text shown is then not the file's and must not be saved). Raises EFileError when the file
// cannot be read.
TTextEncoding Load(QsciScintilla *editor, const QString &path, bool *splitLongLines = nullptr);
// Writes the control's text through a temporary file renamed over the target. Raises
// EFileError (and leaves any existing file as it was) when that fails.
void Save(QsciScintilla *editor, const QString &path, TTextEncoding encoding);

} // namespace TextFile

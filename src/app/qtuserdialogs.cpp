// Message, input, file, folder and colour dialogs for the running program.
#include "qtuserdialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// A kind outside the four cases gets no icon.
QMessageBox::Icon IconOf(TMsgKind kind)
{
    switch (kind) {
    case TMsgKind::Error: return QMessageBox::Critical;
    case TMsgKind::Warning: return QMessageBox::Warning;
    case TMsgKind::Information: return QMessageBox::Information;
    case TMsgKind::Confirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

// buttons is a set of mb bits; each set bit adds its standard button, and the one whose result
// equals defaultButton becomes the default. For mbYes | mbNo with mrNo, Yes and No are shown with
// No as default, and pressing Yes returns mrYes.
TMsgResult TQtUserDialogs::MessageBox(TMsgKind kind, const QString &caption, const QString &text,
                                      int buttons, TMsgResult defaultButton)
{
    // Made with no buttons, so only those asked for appear; an empty caption takes the kind's
    // default caption.
    QMessageBox box(IconOf(kind), caption.isEmpty() ? DefaultCaption(kind) : caption,
                    ElideMessageText(text),
                    QMessageBox::NoButton, m_parent);
    struct Choice {
        int bit;
        QMessageBox::StandardButton button;
        TMsgResult result;
    };
    // One table serves both ways: bits to buttons here, and the pressed button back to a result
    // below.
    const Choice choices[] = {{mbYes, QMessageBox::Yes, mrYes},
                              {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
                              {mbNo, QMessageBox::No, mrNo},
                              {mbOK, QMessageBox::Ok, mrOK},
                              {mbCancel, QMessageBox::Cancel, mrCancel}};
    for (const Choice &c : choices) {
        if (buttons & c.bit) {
            QAbstractButton *b = box.addButton(c.button);
            if (c.result == defaultButton)
                box.setDefaultButton(static_cast<QPushButton *>(b));
        }
    }
    // With no bits set the box would have no button at all; it gets OK, which the table maps back
    // to mrOK.
    if (buttons == 0)
        box.addButton(QMessageBox::Ok);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const Choice &c : choices) {
        if (c.button == pressed)
            return c.result;
    }
    // Closed with Escape or the close box: the same as Cancel, or No when there is no Cancel.
    if (buttons & mbCancel)
        return mrCancel;
    // With neither Cancel nor No, as for OK alone, closing counts as mrOK.
    return (buttons & mbNo) ? mrNo : mrOK;
}

// value is both the text shown at first and the answer: it is overwritten only on OK, so a cancel
// leaves the caller's text as it was.
bool TQtUserDialogs::InputBox(const QString &caption, const QString &prompt, QString &value)
{
    bool ok = false;
    const QString answer =
        QInputDialog::getText(m_parent, caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = answer;
    return ok;
}

// filter is a ";;"-separated list and filterIndex picks one by position; out of range, none is
// picked. For "Text (*.txt);;All (*)" and index 1, "All (*)" is selected. On acceptance the index
// is written back, -1 when the chosen filter is not in the list; a cancel leaves request
// unchanged.
QStringList TQtUserDialogs::OpenFileNames(TFileDialogRequest &request)
{
    QFileDialog dialog(m_parent, request.caption, request.directory, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles
                                           : QFileDialog::ExistingFile);
    const QStringList filters = request.filter.split(QStringLiteral(";;"));
    if (request.filterIndex >= 0 && request.filterIndex < filters.size())
        dialog.selectNameFilter(filters.at(request.filterIndex));
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    request.filterIndex = int(filters.indexOf(dialog.selectedNameFilter()));
    return dialog.selectedFiles();
}

// Filters and the written-back index work as in OpenFileNames; defaultExt is appended by the
// dialog to a name typed without a suffix. Only the first selected file is returned.
QString TQtUserDialogs::SaveFileName(TFileDialogRequest &request)
{
    QFileDialog dialog(m_parent, request.caption, request.directory, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.defaultExt.isEmpty())
        dialog.setDefaultSuffix(request.defaultExt);
    const QStringList filters = request.filter.split(QStringLiteral(";;"));
    if (request.filterIndex >= 0 && request.filterIndex < filters.size())
        dialog.selectNameFilter(filters.at(request.filterIndex));
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    request.filterIndex = int(filters.indexOf(dialog.selectedNameFilter()));
    return dialog.selectedFiles().constFirst();
}

QString TQtUserDialogs::SelectDirectory(const QString &caption, const QString &directory)
{
    return QFileDialog::getExistingDirectory(m_parent, caption, directory);
}

// The colour changes only when one is chosen; an invalid result means the dialog was cancelled.
// For 0x00336699 it opens with red 0x99, green 0x66 and blue 0x33; the top byte comes back zero.
bool TQtUserDialogs::SelectColor(quint32 &color)
{
    // Colours travel as 0x00BBGGRR.
    const QColor initial(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
    const QColor chosen = QColorDialog::getColor(initial, m_parent);
    if (!chosen.isValid())
        return false;
    color = quint32(chosen.red()) | (quint32(chosen.green()) << 8) | (quint32(chosen.blue()) << 16);
    return true;
}

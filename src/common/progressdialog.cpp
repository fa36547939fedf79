// The process-wide progress dialog slot.
#include "progressdialog.h"

namespace {
IProgressDialog *g_progress = nullptr;
}

IProgressDialog *ProgressDialog()
{
    return g_progress;
}

void SetProgressDialog(IProgressDialog *dialog)
{
    g_progress = dialog;
}

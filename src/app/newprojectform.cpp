// Creating a project from a name, a directory and a type.
#include "newprojectform.h"

#include "common/userdialogs.h"
#include "driver/feutils/feutils.h"
#include "project/projectprop.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// OK and Cancel only close the dialog; the caller runs CreateProject afterwards.
TNewProjectForm::TNewProjectForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("New Project"));
    nameEdit = new QLineEdit(this);
    directoryEdit = new QLineEdit(this);
    directoryEdit->setMinimumWidth(300);
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    connect(browse, &QPushButton::clicked, this, [this] {
        // An empty answer leaves the directory edit unchanged.
        const QString dir = UserDialogs().SelectDirectory(QStringLiteral("Project Directory"),
                                                          directoryEdit->text());
        if (!dir.isEmpty())
            directoryEdit->setText(dir);
    });
    typeCombo = new QComboBox(this);
    // In the order of the project type codes.
    typeCombo->addItems({QStringLiteral("Console Application"),
                         QStringLiteral("Desktop GUI Application (PHP-GTK)"),
                         QStringLiteral("Library"),
                         QStringLiteral("Compiled Web Application (FastCGI)"),
                         QStringLiteral("Micro Web Server Application"),
                         QStringLiteral("Normal CGI Web Application")});
    auto *dirRow = new QHBoxLayout;
    dirRow->addWidget(directoryEdit);
    dirRow->addWidget(browse);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Project Name:"), nameEdit);
    form->addRow(QStringLiteral("Project Directory:"), dirRow);
    form->addRow(QStringLiteral("Project Type:"), typeCombo);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void TNewProjectForm::SetDirectory(const QString &directory)
{
    directoryEdit->setText(directory);
}

// Both fields are trimmed before they are checked. An empty directory fails, while mkpath also
// succeeds when the directory already exists.
bool TNewProjectForm::CreateProject(TProjectProp &project)
{
    const QString name = nameEdit->text().trimmed();
    const QString directory = directoryEdit->text().trimmed();
    if (!IsValidName(name)) {
        ShowError(QStringLiteral("Invalid project name"));
        return false;
    }
    if (directory.isEmpty() || !QDir().mkpath(directory)) {
        ShowError(QStringLiteral("Unable to create project directory: %1").arg(directory));
        return false;
    }
    // The current project is closed before its fields are overwritten with the new project's.
    project.CloseProject();
    project.projectName = name;
    // Stored as an absolute path, so a relative entry such as "demo" resolves against the
    // process's current directory at creation time.
    project.projectDirectory = QDir(directory).absolutePath();
    project.projectType = typeCombo->currentIndex();
    project.microWebPort = QStringLiteral("8080");
    project.showLocalVars = project.showCallStack = true;
    // The database is named after the project inside its directory: name "Demo" in "/tmp/demo"
    // gives "/tmp/demo/Demo.qvdb".
    project.SetProjectFileName(IncludeTrailingDelimiter(project.projectDirectory) + name
                               + QStringLiteral(".qvdb"));
    // When saving fails the project has already been closed and is not marked open; false is
    // returned without an error box from this method.
    if (!project.SaveProject(false))
        return false;
    project.MarkOpen();
    return true;
}

// The package check's hands and eyes inside the installed IDE. Loaded as a Qt generic plugin
// (QT_PLUGIN_PATH=<dir holding generic/qvdrive.so>, QT_QPA_GENERIC_PLUGINS=qvdrive), it waits
// until the main window has finished starting, notes its caption and status bar, builds the
// open project through Project > Build when asked, notes the Build pane, and closes the
// window as a user would. What it saw goes to the file QV_DRIVE_OUT.
//   QV_DRIVE_PROJECT  the project whose name the caption must show before anything is done
//   QV_DRIVE_BUILD=1  build it and wait for the Build pane's closing line
//   QV_DRIVE_TIMEOUT  seconds for the whole run (120); past them the report says where it
//                     stopped and the IDE is ended with status 3
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QGenericPlugin>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <Qsci/qsciscintilla.h>

#include <unistd.h>

namespace {

const QString Title = QStringLiteral("Quorvant Compiler Studio");

QString Plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

class TDriver : public QObject {
public:
    TDriver()
    {
        m_out = qEnvironmentVariable("QV_DRIVE_OUT");
        m_project = qEnvironmentVariable("QV_DRIVE_PROJECT");
        m_build = qEnvironmentVariable("QV_DRIVE_BUILD") == QLatin1String("1");
        bool ok = false;
        const int seconds = qEnvironmentVariableIntValue("QV_DRIVE_TIMEOUT", &ok);
        m_deadline = QDateTime::currentDateTime().addSecs(ok && seconds > 0 ? seconds : 120);
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        // The plugin is made while the application object is being built: start from its
        // event loop.
        QTimer::singleShot(0, [this] {
            qApp->installEventFilter(this);
            m_timer.start();
        });
    }

protected:
    // The splash screen comes at the very end of the start-up, after the project and the
    // status bar's notice; it may be gone again by the next tick on a busy machine.
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Show
            && QLatin1String(watched->metaObject()->className()) == "TSplashForm")
            m_started = true;
        return false;
    }

private:
    enum class TStep { Window, Started, Build, BuildDone, Closing };

    void Tick()
    {
        if (QDateTime::currentDateTime() > m_deadline)
            return Fail(QStringLiteral("timeout while waiting for ") + StepName());
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            return Fail(QStringLiteral("message box: ") + box->text());
        switch (m_step) {
        case TStep::Window:
            m_window = MainWindow();
            if (m_window)
                m_step = TStep::Started;
            break;
        case TStep::Started:
            if (!m_started)
                break;
            m_report << QStringLiteral("title: ") + m_window->windowTitle()
                     << QStringLiteral("status: ") + StatusText();
            m_step = m_build ? TStep::Build : TStep::Closing;
            break;
        case TStep::Build:
            if (QAction *build = ProjectBuild(); build && build->isEnabled()) {
                m_report << QStringLiteral("build: triggered");
                build->trigger();
                m_step = TStep::BuildDone;
            }
            break;
        case TStep::BuildDone:
            if (const QsciScintilla *pane = BuildPane();
                pane && pane->text().contains(QLatin1String("Build Complete"))) {
                m_report << QStringLiteral("build pane:") << pane->text();
                m_step = TStep::Closing;
            }
            break;
        case TStep::Closing:
            m_timer.stop();
            Write(QStringLiteral("result: done"));
            m_window->close();
            break;
        }
    }

    QString StepName() const
    {
        switch (m_step) {
        case TStep::Window: return QStringLiteral("the main window");
        case TStep::Started: return QStringLiteral("the end of the start-up");
        case TStep::Build: return QStringLiteral("Project > Build to be enabled");
        case TStep::BuildDone: return QStringLiteral("the Build pane's closing line");
        case TStep::Closing: return QStringLiteral("the window to close");
        }
        return QString();
    }

    QMainWindow *MainWindow() const
    {
        const QString wanted =
            m_project.isEmpty() ? Title : Title + QStringLiteral(" - ") + m_project;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *main = qobject_cast<QMainWindow *>(w);
            if (main && main->isVisible() && main->windowTitle() == wanted)
                return main;
        }
        return nullptr;
    }

    QString StatusText() const
    {
        QStringList texts;
        for (const QLabel *label : m_window->statusBar()->findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                texts << label->text();
        }
        return texts.join(QStringLiteral(" | "));
    }

    QAction *ProjectBuild() const
    {
        for (QAction *menuAction : m_window->menuBar()->actions()) {
            if (!menuAction->menu() || Plain(menuAction->text()) != QLatin1String("Project"))
                continue;
            for (QAction *a : menuAction->menu()->actions()) {
                if (Plain(a->text()) == QLatin1String("Build"))
                    return a;
            }
        }
        return nullptr;
    }

    const QsciScintilla *BuildPane() const
    {
        for (const QTabWidget *tabs : m_window->findChildren<QTabWidget *>()) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->tabText(i) == QLatin1String("Build"))
                    return qobject_cast<const QsciScintilla *>(tabs->widget(i));
            }
        }
        return nullptr;
    }

    void Write(const QString &last)
    {
        m_report << last;
        QFile f(m_out);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write((m_report.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }

    void Fail(const QString &why)
    {
        m_timer.stop();
        Write(QStringLiteral("result: ") + why);
        // A modal window or a hung step would keep a normal quit waiting.
        _exit(3);
    }

    QTimer m_timer;
    QDateTime m_deadline;
    QString m_out;
    QString m_project;
    bool m_build = false;
    bool m_started = false;
    TStep m_step = TStep::Window;
    QMainWindow *m_window = nullptr;
    QStringList m_report;
};

} // namespace

class TDrivePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "qvdrive.json")
public:
    QObject *create(const QString &key, const QString &) override
    {
        return key.compare(QLatin1String("qvdrive"), Qt::CaseInsensitive) == 0 ? new TDriver
                                                                                 : nullptr;
    }
};

#include "qvdrive.moc"

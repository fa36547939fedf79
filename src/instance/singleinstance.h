// One running copy per installed executable. The first copy listens on a local socket named
// after its executable's full path; a second copy of the same executable asks it to raise its
// window and ends, dropping its own command line. A copy at another path uses another name.
// A name left behind by a crashed copy is found dead and taken over; a lock file beside the
// socket makes that take-over safe against copies started at the same moment.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // maxInstances is 1 here; the argument keeps the call site's intent plain.
    explicit TSingleInstance(const QString &executablePath, QObject *parent = nullptr);
    ~TSingleInstance() override;

    // True when this process must end because another copy runs (that copy was asked to
    // raise its window). On false, this process is the registered one.
    bool CheckPrevious();
    bool Registered() const { return m_registered; }
    QString ServerName() const { return m_name; }

    // Called in the registered copy when a later copy asks it to come forward.
    std::function<void()> OnRaiseRequested;
    // Called after finding no running copy and before taking the name: lets a test start
    // another copy in exactly the moment a race would need.
    std::function<void()> OnBeforeListen;
    // Called in the registered copy for each file the launcher hands over (before the raise).
    std::function<void(const QString &file)> OnOpenRequested;

    // The launcher's side: hands the files to the copy running from executablePath and asks
    // it to come forward. False when no copy answers.
    static bool HandOver(const QString &executablePath, const QStringList &files);

    static QString NameFor(const QString &executablePath);

private:
    QString LockFileName() const;
    bool CheckPreviousLocked(bool mayTakeOver);
    void AcceptConnections();
    void HandleRequest(const QByteArray &line);

    QString m_name;
    QLocalServer *m_server = nullptr;
    bool m_registered = false;
};

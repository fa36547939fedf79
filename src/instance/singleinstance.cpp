// The guard against a second copy, on a local socket named after the executable.
#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

namespace {
constexpr int ConnectTimeoutMs = 1000;
// Longer than any check takes; a lock older than this is a leftover.
constexpr int LockWaitMs = 10000;
const QByteArray RaiseRequest = "raise\n";
} // namespace

TSingleInstance::TSingleInstance(const QString &executablePath, QObject *parent)
    : QObject(parent), m_name(NameFor(executablePath))
{
}

TSingleInstance::~TSingleInstance()
{
    if (m_server)
        m_server->close();
}

QString TSingleInstance::NameFor(const QString &executablePath)
{
    // Socket names are short and restricted; a hash of the full path keeps copies at
    // different paths apart and copies at the same path together.
    const QString path = QFileInfo(executablePath).absoluteFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("quorvant-studio-") + QString::fromLatin1(hash);
}

QString TSingleInstance::LockFileName() const
{
    // Beside the socket: QLocalServer puts a relative name in the temporary directory.
    return QDir::tempPath() + QLatin1Char('/') + m_name + QStringLiteral(".lock");
}

bool TSingleInstance::CheckPrevious()
{
    // Looking for a running copy and taking the name over must be one step: two copies
    // started together could otherwise both find nobody, and the second would remove the
    // first one's live socket. A copy that crashed holding the lock leaves a stale lock,
    // which QLockFile recognises by its dead process and removes.
    QLockFile lock(LockFileName());
    lock.setStaleLockTime(LockWaitMs);
    const bool locked = lock.tryLock(LockWaitMs);
    const bool end = CheckPreviousLocked(locked);
    if (locked)
        lock.unlock();
    return end;
}

bool TSingleInstance::CheckPreviousLocked(bool mayTakeOver)
{
    {
        QLocalSocket probe;
        probe.connectToServer(m_name);
        if (probe.waitForConnected(ConnectTimeoutMs)) {
            probe.write(RaiseRequest);
            probe.waitForBytesWritten(ConnectTimeoutMs);
            probe.disconnectFromServer();
            m_registered = false;
            return true;
        }
    }
    if (OnBeforeListen)
        OnBeforeListen();
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // Nobody answered, so the name is a leftover of a copy that crashed: take it over,
        // but only under the lock, where no other copy can be listening on it unanswered.
        if (mayTakeOver)
            QLocalServer::removeServer(m_name);
        if (!mayTakeOver || !m_server->listen(m_name)) {
            // Without a name we still run; we only lose the single-instance guard.
            m_registered = false;
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &TSingleInstance::AcceptConnections);
    m_registered = true;
    return false;
}

void TSingleInstance::AcceptConnections()
{
    while (QLocalSocket *client = m_server->nextPendingConnection()) {
        // Requests are whole lines: "open <percent-encoded path>" per file, then "raise".
        auto pending = std::make_shared<QByteArray>();
        auto readLines = [this, client, pending] {
            pending->append(client->readAll());
            for (qsizetype end; (end = pending->indexOf('\n')) >= 0;) {
                const QByteArray line = pending->left(end).trimmed();
                pending->remove(0, end + 1);
                HandleRequest(line);
            }
        };
        connect(client, &QLocalSocket::readyRead, this, readLines);
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        if (client->bytesAvailable() > 0)
            readLines();
    }
}

void TSingleInstance::HandleRequest(const QByteArray &line)
{
    if (line == "raise") {
        if (OnRaiseRequested)
            OnRaiseRequested();
    } else if (line.startsWith("open ") && OnOpenRequested) {
        OnOpenRequested(QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(5))));
    }
}

bool TSingleInstance::HandOver(const QString &executablePath, const QStringList &files)
{
    QLocalSocket socket;
    socket.connectToServer(NameFor(executablePath));
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    QByteArray request;
    for (const QString &file : files)
        request += "open " + file.toUtf8().toPercentEncoding() + '\n';
    request += RaiseRequest;
    socket.write(request);
    const bool sent = socket.waitForBytesWritten(ConnectTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(ConnectTimeoutMs);
    return sent;
}

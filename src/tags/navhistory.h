// Where the caret was before each jump (Find Declaration, Go to Symbol, an error or a search
// result, Go To Line), so Navigate Back returns there and Navigate Forward goes again. Pure
// bookkeeping of places; opening the files is the shell's part.
#pragma once

#include <QList>
#include <QString>
#include <optional>

struct TNavLocation {
    QString file; // full path
    int line = 0; // 1-based
    int column = 0;
};

// Two names of one file: equal as written, or equal once links and "." and ".." are resolved.
bool SameFile(const QString &a, const QString &b);
// Places on one line of one file are one place: a jump back lands where the caret was.
bool SamePlace(const TNavLocation &a, const TNavLocation &b);

class TNavHistory
{
public:
    static constexpr int DefaultLimit = 100;
    explicit TNavHistory(int limit = DefaultLimit) : m_limit(limit < 1 ? 1 : limit) {}

    // Before a jump: the place left joins the back list and the forward list is dropped. A
    // place without a file (an untitled editor) is not kept.
    void Record(const TNavLocation &from);
    // Where Back goes from current (which Forward then returns to); none when the list holds
    // no other place.
    std::optional<TNavLocation> Back(const TNavLocation &current);
    std::optional<TNavLocation> Forward(const TNavLocation &current);
    bool CanGoBack() const { return !m_back.isEmpty(); }
    bool CanGoForward() const { return !m_forward.isEmpty(); }
    // Oldest first; the last is the next one out.
    const QList<TNavLocation> &BackList() const { return m_back; }
    const QList<TNavLocation> &ForwardList() const { return m_forward; }
    void Clear();

private:
    static void Push(QList<TNavLocation> &list, const TNavLocation &place, int limit);
    static std::optional<TNavLocation> Step(QList<TNavLocation> &from, QList<TNavLocation> &to,
                                            const TNavLocation &current, int limit);
    QList<TNavLocation> m_back, m_forward;
    int m_limit;
};

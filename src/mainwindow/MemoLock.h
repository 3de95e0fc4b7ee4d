#pragma once
// The comment memo closed to the user's edits for a while (a read from the
// instrument is about to replace the archive the comment would belong to):
// the memo is read-only, the text can still be selected and copied, and
// every attempt to change it (a key that types or deletes, a paste by key,
// by the middle button or by a drop, an input method's text) is told once
// through Refused, after the event, from the event loop. The program's own
// fills of the memo are not edits and go on.

#include <QObject>

#include <functional>

class QEvent;
class QPlainTextEdit;

class MemoLock : public QObject {
    Q_OBJECT
public:
    explicit MemoLock(QPlainTextEdit *memo);

    void setLocked(bool locked);
    bool locked() const { return locked_; }

    // Told (queued) when the user tries to change the locked memo; once per
    // burst of attempts.
    std::function<void()> Refused;

    // Whether the event would change an editable memo's text.
    static bool IsEditAttempt(const QEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPlainTextEdit *memo_;
    bool locked_ = false;
    bool wasReadOnly_ = false;
    bool refusalQueued_ = false;
};

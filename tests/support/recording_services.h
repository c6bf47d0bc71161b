#pragma once

#include "services.h"

#include <QList>
#include <functional>
#include <QSize>
#include <QString>
#include <QStringList>

namespace velkor::test {

// A Services double: message boxes are answered in advance and every request
// is recorded. A box nobody expected is answered with OK and recorded too; a
// fixture can fail on it through unansweredBoxes (MainWindowFixture does).
class RecordingServices final : public velkor::Services
{
public:
    struct Box
    {
        QString prompt;
        int style = 0;
        QString title;
    };

    // The next box gets this answer (queued in order).
    void answerNextBox(int answer) { m_answers.append(answer); }

    int messageBox(const QString &prompt, int style, const QString &title) override
    {
        boxes.append({prompt, style, title});
        if (onMessageBox) {
            onMessageBox(boxes.last());
        }
        if (m_answers.isEmpty()) {
            ++unansweredBoxes;
            return velkor::MbAnswerOk;
        }
        return m_answers.takeFirst();
    }
    void beep() override { ++beeps; }
    QString clipboardText() override { return clipboard; }
    QSize screenSizeTwips() override { return screenTwips; }

    void clear()
    {
        boxes.clear();
        beeps = 0;
        unansweredBoxes = 0;
        m_answers.clear();
    }

    QList<Box> boxes;
    int beeps = 0;
    int unansweredBoxes = 0; // boxes that found no answer queued for them
    QString clipboard;
    QSize screenTwips{1920 * 15, 1080 * 15};
    // Runs while a box is "open" (for example to deliver a signal meanwhile).
    std::function<void(const Box &)> onMessageBox;

private:
    QList<int> m_answers;
};

} // namespace velkor::test

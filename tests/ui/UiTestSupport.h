#pragma once
// What the tests of the desktop program share: a recorder that takes the
// place of the message box, fixture paths, and short ways to reach menu
// entries, windows and controls by the names users know them by.

#include "ui/FileDialogs.h"
#include "ui/ImportDialog.h"
#include "ui/MainWindow.h"
#include "ui/Messages.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

namespace tolmara::ui::test {

// Records every message and question instead of showing it, for as long as
// it lives; questions get the answer set (Yes unless told otherwise).
class MessageRecorder {
  public:
    MessageRecorder() {
        previous_ = SetMessageSink([this](const QString& text) { messages_.append(text); });
        previousQuestions_ = SetQuestionSink([this](const QString& text) {
            questions_.append(text);
            return answer_;
        });
    }
    ~MessageRecorder() {
        SetMessageSink(previous_);
        SetQuestionSink(previousQuestions_);
    }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    // The messages since the last Take.
    QStringList Take() { return std::exchange(messages_, {}); }
    // The questions since the last TakeQuestions.
    QStringList TakeQuestions() { return std::exchange(questions_, {}); }
    void AnswerQuestions(bool yes) { answer_ = yes; }

  private:
    QStringList messages_;
    QStringList questions_;
    bool answer_ = true;
    MessageSink previous_;
    QuestionSink previousQuestions_;
};

// The offscreen platform reports every window operation it cannot do
// (raise, size hints); those notices say nothing about the program.
inline void SilencePlatformNotices() {
    static QtMessageHandler testHandler = nullptr;
    testHandler = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (text.startsWith(QLatin1String("This plugin does not support")))
                return;
            testHandler(type, context, text);
        });
}

inline QString Fixture(const char* name) {
    return QStringLiteral(TOLMARA_UI_TEST_DATA "/") + QString::fromLatin1(name);
}

// A file of another program, from the importers' fixtures.
inline QString ImportTestFile(const char* name) {
    return Fixture("../input/import/") + QString::fromLatin1(name);
}

// Answers the import dialog once it is shown (waiting for it up to five
// seconds): `fill` sets its controls, then the dialog is accepted (or
// rejected when `fill` returns false). A refused import keeps the dialog
// open: it is then cancelled, and `keptOpen` (when given) says so.
inline void AnswerImportDialog(std::function<bool(ImportDialog&)> fill, bool* keptOpen = nullptr,
                               int triesLeft = 500) {
    QTimer::singleShot(triesLeft == 500 ? 0 : 10, [fill, keptOpen, triesLeft] {
        auto* dialog = qobject_cast<ImportDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr && triesLeft > 0) {
            AnswerImportDialog(fill, keptOpen, triesLeft - 1);
            return;
        }
        QVERIFY2(dialog != nullptr, "no import dialog shown");
        if (!fill(*dialog)) {
            dialog->reject();
            return;
        }
        dialog->accept();
        if (keptOpen)
            *keptOpen = dialog->isVisible();
        if (dialog->isVisible())
            dialog->reject();
    });
}

inline QAction* MenuEntry(MainWindow& main, const char* name) {
    return main.findChild<QAction*>(QString::fromLatin1(name));
}

inline bool Enabled(MainWindow& main, const char* name) {
    QAction* entry = MenuEntry(main, name);
    return entry != nullptr && entry->isEnabled();
}

// Chooses a file in the (scripted) open dialog of a load entry.
inline void LoadThrough(MainWindow& main, const char* loadEntry, const QString& fileName) {
    SetNextFileName(fileName);
    MenuEntry(main, loadEntry)->trigger();
}

template <class Control = QWidget>
Control* Find(MainWindow& main, const char* window, const char* control) {
    QWidget* open = main.windows().Find(QString::fromLatin1(window));
    return open == nullptr ? nullptr : open->findChild<Control*>(QString::fromLatin1(control));
}

inline void Click(MainWindow& main, const char* window, const char* button) {
    QAbstractButton* control = Find<QAbstractButton>(main, window, button);
    QVERIFY2(control != nullptr, button);
    control->click();
}

inline void ClickListEntry(QListWidget* list, const QString& text) {
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(text));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.first()).center());
}

inline QStringList ListEntries(QListWidget* list) {
    QStringList entries;
    for (int row = 0; row < list->count(); ++row)
        entries.append(list->item(row)->text());
    return entries;
}

inline bool WaitForRunEnd(MainWindow& main, int timeoutMs = 60000) {
    return QTest::qWaitFor([&] { return !main.run().IsRunning(); }, timeoutMs);
}

} // namespace tolmara::ui::test

/*
 * Routes every message and every yes/no question either to a replaceable sink or to a modal
 * QMessageBox whose parent is the active window. The two sinks are function-local statics, created
 * on first use and empty until SetMessageSink or SetQuestionSink installs one. Each setter swaps
 * in the new sink and returns the old one, so a caller can put it back afterwards.
 */
#include "ui/Messages.h"

#include "output/FileOutput.h"
#include "ui/UserFormat.h"

#include <QApplication>
#include <QMessageBox>

#include <utility>

namespace tolmara::ui {

namespace {

MessageSink& CurrentSink() {
    static MessageSink sink;
    return sink;
}

QuestionSink& CurrentQuestionSink() {
    static QuestionSink sink;
    return sink;
}

void ShowMessageBox(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tolmara"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

} // namespace

void ShowMessage(const QString& text) {
    if (CurrentSink()) {
        CurrentSink()(text);
    } else {
        ShowMessageBox(text);
    }
}

bool AskQuestion(const QString& text) {
    if (CurrentQuestionSink())
        return CurrentQuestionSink()(text);
    // With No as the default button, pressing Enter answers false.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tolmara"), text,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QuestionSink SetQuestionSink(QuestionSink sink) {
    return std::exchange(CurrentQuestionSink(), std::move(sink));
}

MessageSink SetMessageSink(MessageSink sink) {
    return std::exchange(CurrentSink(), std::move(sink));
}

// Exceptions derived from std::exception are caught and shown, so none of them leaves this
// function. OutputError text is shown as given; any other such error is shown with the file name.
// Both cases return false.
bool WriteReportingFailure(const QString& fileName, const std::function<void()>& write) {
    try {
        write();
        return true;
    } catch (const OutputError& error) {
        ShowMessage(CoreText(error.what()));
    } catch (const std::exception& error) {
        ShowMessage(
            QStringLiteral("%1 could not be written: %2").arg(fileName, CoreText(error.what())));
    }
    return false;
}

} // namespace tolmara::ui

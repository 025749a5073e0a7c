#include "ui/Messages.h"

#include <QApplication>
#include <QMessageBox>

#include <utility>

namespace tolmara::ui {

namespace {

MessageSink& CurrentSink() {
    static MessageSink sink;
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

MessageSink SetMessageSink(MessageSink sink) {
    return std::exchange(CurrentSink(), std::move(sink));
}

} // namespace tolmara::ui

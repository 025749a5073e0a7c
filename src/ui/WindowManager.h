#pragma once
// Keeps every window of the program at most once. A window is created (and
// its load step run) when it is first shown; showing it again while it is
// open brings it to the front without loading it again. Windows delete
// themselves when they close, so the next Show creates and loads them anew.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>

namespace tolmara::ui {

// Shows the window, restores it if minimised and gives it the focus.
void BringToFront(QWidget* window);

class WindowManager {
  public:
    using Factory = std::function<QWidget*()>;

    // The open window of that name brought to the front, or a new one from
    // create(), whose object name must be the given name.
    QWidget* Show(const QString& name, const Factory& create);

    template <class Window> Window* Show(const QString& name, const Factory& create) {
        return qobject_cast<Window*>(Show(name, create));
    }

    // The open window of that name, or nullptr.
    QWidget* Find(const QString& name) const;

    void Close(const QString& name);
    void CloseAll();

  private:
    std::map<QString, QPointer<QWidget>> windows_;
};

} // namespace tolmara::ui

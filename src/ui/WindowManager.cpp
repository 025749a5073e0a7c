/*
 * Keeps one guarded pointer per window name. Show hands back the open window, brought to the
 * front, or creates one through the factory, marks it to delete itself on close and records it,
 * overwriting any stale entry. Find treats a deleted or hidden window as absent, and entries are
 * never removed from the map.
 */
#include "ui/WindowManager.h"

namespace tolmara::ui {

void BringToFront(QWidget* window) {
    if (window == nullptr)
        return;
    // A minimised window is restored first, since show() alone leaves it minimised.
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget* WindowManager::Show(const QString& name, const Factory& create) {
    if (QWidget* open = Find(name)) {
        BringToFront(open);
        return open;
    }
    QWidget* window = create();
    Q_ASSERT(window != nullptr && window->objectName() == name);
    window->setAttribute(Qt::WA_DeleteOnClose);
    windows_[name] = window;
    BringToFront(window);
    return window;
}

QWidget* WindowManager::Find(const QString& name) const {
    const auto found = windows_.find(name);
    if (found == windows_.end() || found->second.isNull())
        return nullptr;
    // A closed window waits for its deferred deletion; it counts as gone.
    QWidget* window = found->second.data();
    return window->isVisible() ? window : nullptr;
}

void WindowManager::Close(const QString& name) {
    if (QWidget* window = Find(name))
        window->close();
}

void WindowManager::CloseAll() {
    for (auto& [name, window] : windows_) {
        if (!window.isNull())
            window->close();
    }
}

} // namespace tolmara::ui

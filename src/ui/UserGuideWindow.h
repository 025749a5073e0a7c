#pragma once
// Help > User Guide: the user guide shown inside the program, with a search
// field. The guide and its pictures are built into the program as Qt
// resources, so the window needs no installed documentation folder. Links
// within the guide move to their heading; links to the web open in the
// browser.

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QTextBrowser;
class QUrl;

namespace tolmara::ui {

class UserGuideWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr const char* kName = "UserGuideWindow";
    // Where the guide lies among the resources; its pictures lie beside it.
    static constexpr const char* kGuideResource = ":/guide/user-guide.md";

    explicit UserGuideWindow(QWidget* parent);

    QTextBrowser* browser() const { return browser_; }

    // The next (or previous) place of the search text after the cursor,
    // round the end of the guide; false, with the note "Not found", when
    // the guide does not hold it.
    bool FindNext(bool backward = false);

  private:
    void OnSearchEdited();
    void HighlightAll();
    void OnLinkClicked(const QUrl& link);
    bool ScrollToHeading(const QString& anchor);

    QTextBrowser* browser_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* note_ = nullptr;
};

} // namespace tolmara::ui

#pragma once
// The annotated examples of the four native file formats that Help >
// Format Input File explains.

#include "ui/AnnotatedExamplePicture.h"

#include <QString>

namespace tolmara::ui {

enum class NativeFormat { Multilocus, Frequencies, Traits, Bands };

struct FormatExample {
    const char* windowName; // the help window's object name
    QString caption;
    QList<ExampleLine> lines;
};

FormatExample ExampleOf(NativeFormat format);

} // namespace tolmara::ui

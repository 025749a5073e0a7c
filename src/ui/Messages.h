#pragma once
// Every message of the program goes through ShowMessage: a modal box with the
// caption "Tolmara", the text, no icon and a single OK button; every question
// through AskQuestion. Tests replace the boxes by sinks of their own so that
// nothing blocks.

#include <QString>

#include <functional>

namespace tolmara::ui {

inline constexpr const char* kLoadDataFirst = "Load data first!";
inline constexpr const char* kNoGeneralSettings = "No general settings!";
inline constexpr const char* kNoResults = "No results!";
// What a result window shows in place of results that are gone.
inline constexpr const char* kNoCurrentResultsNote =
    "No results for the data and settings in force.\n"
    "Run an analysis to see them here.";

using MessageSink = std::function<void(const QString& text)>;
using QuestionSink = std::function<bool(const QString& text)>;

void ShowMessage(const QString& text);

// A question with Yes and No (No the default): true for Yes.
bool AskQuestion(const QString& text);

// Runs `write`, which saves the file the user chose as `fileName`; a file
// that cannot be written is a message (the core's own text, or one naming
// the file), never a failure of the window. True when the file was written.
bool WriteReportingFailure(const QString& fileName, const std::function<void()>& write);

// Replaces where messages go; an empty sink restores the message box.
// Returns the sink that was in force.
MessageSink SetMessageSink(MessageSink sink);
// The same for questions: the sink gives the answer.
QuestionSink SetQuestionSink(QuestionSink sink);

} // namespace tolmara::ui

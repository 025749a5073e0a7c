/*
 * Runs an analysis on a worker thread against a copy of the workspace, and brings progress and the
 * outcome back to the object's thread through queued calls. Start copies the inputs, raises a
 * generation number and spawns the worker. The worker posts Finish with that number, and Finish
 * keeps the outcome only if no later Start or CancelAndWait has moved the number on. Progress from
 * the worker is written to atomics and delivered by at most one queued call at a time.
 */
#include "ui/AnalysisRun.h"

#include <QMetaObject>

#include <exception>
#include <utility>

namespace tolmara::ui {

AnalysisRun::AnalysisRun(QObject* parent) : QObject(parent) {}

AnalysisRun::~AnalysisRun() {
    CancelAndWait();
}

bool AnalysisRun::Start(const Workspace& workspace, const QString& ownerName) {
    if (running_)
        return false;
    // A finished worker can still be joinable, and assigning to a joinable std::thread terminates
    // the program, so it is joined first.
    JoinWorker();

    // A fresh control for each run, so a cancel request from the last run does not stop this one.
    control_ = std::make_unique<RunControl>();
    running_ = true;
    ownerName_ = ownerName;
    outcome_.reset();
    progressDone_ = 0;
    progressTotal_ = 0;
    progressPending_ = false;
    const int generation = ++generation_;
    clock_.start();

    // What a run reads; the results of the last run are not copied.
    Workspace copy;
    copy.Data = workspace.Data;
    copy.Settings = workspace.Settings;
    copy.Classes = workspace.Classes;
    copy.Options = workspace.Options;
    copy.Flags = workspace.Flags;

    RunRequest request;
    request.seed = seed_;
    request.progress = [this](int done, int total) { ReportProgress(done, total); };

    worker_ = std::thread([this, copy = std::move(copy), request = std::move(request),
                           control = control_.get(), generation]() mutable {
        // Shared so that the queued lambda stays copyable. A thrown std::exception becomes a
        // Failed outcome carrying its text.
        auto outcome = std::make_shared<RunOutcome>();
        try {
            *outcome = RunAnalysis(copy, request, *control);
        } catch (const std::exception& error) {
            outcome->status = RunStatus::Failed;
            outcome->message = error.what();
        }
        QMetaObject::invokeMethod(
            this, [this, outcome, generation] { Finish(outcome, generation); },
            Qt::QueuedConnection);
    });
    emit RunningChanged(true);
    return true;
}

double AnalysisRun::ElapsedSeconds() const {
    if (!clock_.isValid())
        return 0;
    // After the end the figure stays fixed: a run that ended after 2500 ms reads 2.5 seconds from
    // then on.
    return static_cast<double>(running_ ? clock_.elapsed() : endedAfterMs_) / 1000.0;
}

void AnalysisRun::RequestCancel() {
    if (running_ && control_)
        control_->CancelRequested = true;
}

void AnalysisRun::CancelAndWait() {
    RequestCancel();
    JoinWorker();
    // The raised generation means the queued Finish of this run will do nothing, so the ended
    // state is set here instead.
    if (running_) {
        ++generation_; // the queued outcome of this run is dropped
        endedAfterMs_ = clock_.elapsed();
        running_ = false;
        emit RunningChanged(false);
    }
}

RunOutcome AnalysisRun::TakeOutcome() {
    RunOutcome outcome = outcome_ ? std::move(*outcome_) : RunOutcome{};
    outcome_.reset();
    return outcome;
}

void AnalysisRun::ReportProgress(int done, int total) {
    // Called on worker threads. Only one delivery is queued at a time; it
    // reads the latest count when the window thread gets to it.
    progressDone_ = done;
    progressTotal_ = total;
    // exchange returns the old flag, so only the report that finds it false posts a call.
    if (!progressPending_.exchange(true)) {
        QMetaObject::invokeMethod(
            this, [this] { DeliverProgress(); }, Qt::QueuedConnection);
    }
}

void AnalysisRun::DeliverProgress() {
    // Cleared before emitting, so that reports arriving meanwhile post a new call. Progress that
    // arrives after the run has ended is dropped.
    progressPending_ = false;
    if (running_)
        emit Progress(progressDone_, progressTotal_);
}

void AnalysisRun::Finish(std::shared_ptr<RunOutcome> outcome, int generation) {
    if (generation != generation_)
        return;
    JoinWorker();
    outcome_ = std::move(*outcome);
    endedAfterMs_ = clock_.elapsed();
    // running_ is cleared before both signals, so handlers of Ended see no run under way and may
    // start another.
    running_ = false;
    emit RunningChanged(false);
    emit Ended();
}

void AnalysisRun::JoinWorker() {
    if (worker_.joinable())
        worker_.join();
}

} // namespace tolmara::ui

#pragma once
// One analysis run in the background. Calculate hands over a copy of the
// Workspace; the run works on that copy on a worker thread, so nothing is
// shared while it runs and the windows stay responsive. Progress arrives as
// queued signals on the window thread (coalesced: a busy window sees the
// latest count, not every permutation), and the outcome is handed back there
// once the worker has ended. Destroying the object cancels a run and waits
// for its worker.

#include "analyses/RunDriver.h"
#include "workspace/Workspace.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace tolmara::ui {

class AnalysisRun : public QObject {
    Q_OBJECT

  public:
    explicit AnalysisRun(QObject* parent = nullptr);
    ~AnalysisRun() override;

    bool IsRunning() const { return running_; }
    // Object name of the analysis dialog that started the running (or the
    // last) run.
    const QString& OwnerName() const { return ownerName_; }

    // Starts the run on a copy of the workspace; false when one is running.
    bool Start(const Workspace& workspace, const QString& ownerName);
    // Asks the running analysis to stop between permutations.
    void RequestCancel();
    // Cancels a run and waits for its worker; its outcome is dropped. For
    // the end of the program.
    void CancelAndWait();

    // Seconds since the running (or the last) run started, up to its end.
    double ElapsedSeconds() const;

    // The outcome of the run that has just ended; valid once, after Ended.
    RunOutcome TakeOutcome();

    // Seed of every following run; none: each run draws its own.
    void SetSeed(std::optional<std::uint64_t> seed) { seed_ = seed; }
    const std::optional<std::uint64_t>& Seed() const { return seed_; }

  signals:
    void RunningChanged(bool running);
    void Progress(int done, int total);
    void Ended();

  private:
    void ReportProgress(int done, int total);
    void DeliverProgress();
    void Finish(std::shared_ptr<RunOutcome> outcome, int generation);
    void JoinWorker();

    std::thread worker_;
    std::unique_ptr<RunControl> control_;
    bool running_ = false;
    int generation_ = 0; // tells the outcome of a dropped run from the current one
    QString ownerName_;
    QElapsedTimer clock_;
    qint64 endedAfterMs_ = 0;
    std::optional<std::uint64_t> seed_;
    std::optional<RunOutcome> outcome_;

    std::atomic<int> progressDone_{0};
    std::atomic<int> progressTotal_{0};
    std::atomic<bool> progressPending_{false};
};

} // namespace tolmara::ui

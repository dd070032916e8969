#include "bin/gui/effect_runner.hpp"

#include "util/overloaded.hpp"

#include <utility>

namespace velorin::gui {

namespace {

// What a send to a worker that is not there says, as a send to one that ended does.
constexpr const char* no_worker_text = "sending on a closed channel";

}  // namespace

EffectRunner::EffectRunner(FileSaver::WriteFile write) : saver_(bell_, std::move(write)) {}

std::vector<UiMessage> EffectRunner::run(Effects effects) {
    std::vector<UiMessage> answers;
    for (Effect& effect : effects) {
        std::visit(Overloaded{
                       [&](Effect::SaveFile& save) { saver_.save(std::move(save)); },
                       [&](Effect::StartWorker& start) {
                           stop_worker();
                           std::optional<client::ClientState> from;
                           if (start.resume) from = client::state_from_snapshot(*start.resume);
                           // Reports whose log lines the window could never show are folded away.
                           worker_.emplace(
                               connection::spawn_session(std::move(start.network), tech_log_cap, {}, std::move(from)));
                           // The window listens to one bell: the worker's rings it.
                           worker_->reported->listen([bell = bell_] { bell->ring(); });
                       },
                       [&](Effect::SendCommand& send) {
                           if (!worker_) {
                               answers.emplace_back(UiMessage::CommandNotSent{std::move(send.command), no_worker_text});
                               return;
                           }
                           // Kept for the answer: a failed send drops what it was given.
                           client::SessionCommand command = send.command;
                           if (auto sent = worker_->send(std::move(send.command)); !sent) {
                               answers.emplace_back(UiMessage::CommandNotSent{std::move(command), std::move(sent.error())});
                           }
                       },
                       [&](Effect::StopWorker&) { stop_worker(); },
                   },
                   effect.value);
    }
    return answers;
}

UiMessage::Tick EffectRunner::take_reports() {
    UiMessage::Tick tick;
    if (worker_) {
        // Answered before the reports are taken: whatever comes after rings again.
        (void)worker_->reported->answer();
        tick.reports = worker_->events.try_recv_all();
    }
    tick.saves = saver_.take_outcomes();
    return tick;
}

bool EffectRunner::finish_saves(std::chrono::milliseconds limit) { return saver_.wait_idle(limit); }

void EffectRunner::stop_worker() {
    if (!worker_) return;
    worker_->reported->listen({});
    worker_.reset();
}

}  // namespace velorin::gui

#pragma once

#include "bin/gui/buffer_list.hpp"
#include "bin/gui/effects.hpp"
#include "bin/gui/server_form.hpp"
#include "bin/gui/settings.hpp"
#include "bin/gui/translations.hpp"
#include "client/session.hpp"
#include "client/state/snapshot.hpp"
#include "config/records.hpp"
#include "config/store.hpp"
#include "connection/reports.hpp"
#include "ui/event.hpp"
#include "ui/node.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <type_traits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace velorin::gui {

// What the connection worker reports, as the window takes it.
using connection::WorkerEvent;

// Nickname completion in the input line; no candidates means none in progress.
struct CompletionState {
    std::vector<std::string> candidates;
    std::string prefix;
    std::string suffix;
    std::size_t index = 0;
    bool at_line_start = false;

    bool operator==(const CompletionState&) const = default;
};

// The connection state the window shows.
enum class LinkState { Disconnected, Connecting, Reconnecting, Connected, Disconnecting };

// Fixed table from the session's status to what the window shows.
[[nodiscard]] LinkState link_state_for(client::ConnectionStatus status) noexcept;

// A failure the window shows until the success that undoes it: a registration
// for the connection, a later save of the same file.
struct Notice {
    // ServerSaid: what the server answered while no buffer is shown; the detail is the whole text.
    enum class Kind { ConnectionFailed, ConnectionLost, ConfigNotLoaded, ConfigNotSaved, SettingsNotSaved, SettingsNotLoaded, ServerSaid };
    Kind kind = Kind::ConnectionFailed;
    // The failure's own text: the core's error texts, English like all of them.
    std::string detail;
    // UNIX seconds.
    std::string when;
    // Seconds to the next connection attempt, as the worker said when it began to wait.
    std::optional<std::uint64_t> retry_in;
    // What the server said of a lost link's end, told in the interface
    // language instead of the detail.
    std::optional<client::LinkEnding> ending = std::nullopt;

    bool operator==(const Notice&) const = default;
};

// The GUI's own line stores keep only their newest entries.
inline constexpr std::size_t tech_log_cap = 120;
inline constexpr std::size_t input_history_cap = 200;

// The most the composer holds, in a text field's characters (UTF-16 code
// units). A text field lays its whole text out again at every keystroke and
// paint: at this length a keystroke costs the window 2 to 4 ms, at 64 Ki 26
// and at 1 Mi most of a second (bench/composer_bench).
inline constexpr std::size_t composer_max_length = 8192;
// A text of more lines than this is not sent line by line; at the send pace
// these already take half a minute.
inline constexpr std::size_t pasted_lines_max = 20;

// What the composer says of the last edit or Enter, until the next edit.
struct ComposerNotice {
    enum class Kind {
        // The text reached composer_max_length; a paste beyond it was cut.
        Full,
        // Enter on a text of more than pasted_lines_max lines sent nothing.
        TooManyLines,
        // Enter without a connection: the line needs the server and stays.
        NotConnected,
    };
    Kind kind = Kind::Full;
    // TooManyLines: the lines the text holds.
    std::size_t lines = 0;

    bool operator==(const ComposerNotice&) const = default;
};

// The saves of one file asked of the runtime and the newest it reported
// back; one is under way while they differ.
struct FileSaves {
    std::uint64_t asked = 0;
    std::uint64_t answered = 0;

    [[nodiscard]] bool pending() const { return answered < asked; }
    bool operator==(const FileSaves&) const = default;
};

// Everything the GUI knows; owned by the main thread, changed only by boot and update.
struct AppState {
    std::optional<config::ConfigStore> config;
    std::optional<std::string> selected_network;
    std::string nickname_input;
    std::optional<std::string> editing_network;
    ServerForm server_form = default_server_form();
    // Why the editor's last Validate, Apply or Save refused the form, in the
    // interface language; shown beside it until the form changes.
    std::optional<std::string> form_refusal;
    // A connection worker runs: started by Connect, until it reports its end.
    bool worker_running = false;
    LinkState link_state = LinkState::Disconnected;
    client::StateSnapshot snapshot;
    // The network the buffers and the snapshot came from: a Connect to it
    // again carries on with them, a Connect to another starts clean.
    std::optional<std::string> buffers_network;
    // Why the last worker ended, for the line that marks the break.
    std::string last_end_reason;
    std::optional<BufferKey> active_buffer;
    std::optional<BufferKey> pending_close;
    // What the user asked of each buffer and its counters; with the snapshot
    // it answers which buffers the window shows.
    BufferList buffers;
    std::string input;
    std::optional<ComposerNotice> composer_notice;
    CompletionState completion;
    std::vector<std::string> input_history;
    std::optional<std::size_t> history_position;
    std::string draft;
    std::string join_input;
    // Grows each time the user picks where to type (Connect, choosing a
    // buffer); the composer takes the keyboard focus when it changes.
    std::uint64_t composer_focus = 0;
    std::string channel_filter;
    std::vector<std::string> tech_log;
    // At most one per subject (the connection, each of the two files), newest last.
    std::vector<Notice> notices;
    UiSettings ui;
    ThemeMode theme_mode = ThemeMode::Dark;
    bool log_panel_open = false;
    bool server_editor_open = false;
    bool settings_open = false;
    bool about_open = false;
    bool channel_list_open = false;
    // Where the two long lists stand, as their scrollables last said.
    ui::ScrollPosition sidebar_scroll;
    ui::ScrollPosition users_scroll;
    // Where the interface settings are saved: the file boot read them from.
    std::filesystem::path settings_file = ui_settings_path;
    FileSaves settings_saves;
    FileSaves config_saves;
    // Counts the updates that changed something; a tick that found no report
    // leaves it, so the window is not built again for nothing.
    std::uint64_t revision = 0;

    bool operator==(const AppState&) const = default;
};

// The user picked where to type next: the composer.
inline void request_composer_focus(AppState& state) { ++state.composer_focus; }

// One message to update: a user action from the views, a key press, the timer
// or the runtime's answer to an effect. Alternatives are nested so they read
// as UiMessage::Connect and so on.
struct UiMessage {
    // What the runtime drained since the last tick: the worker's reports and
    // the saves it finished, each in order.
    struct Tick {
        std::vector<WorkerEvent> reports;
        std::vector<FileSaved> saves;
        bool operator==(const Tick&) const = default;
    };
    // The worker had ended when the runtime handed it this command.
    struct CommandNotSent {
        client::SessionCommand command;
        std::string reason;
        bool operator==(const CommandNotSent&) const = default;
    };
    struct Event {
        ui::KeyEvent event;
        bool operator==(const Event&) const = default;
    };
    struct ToggleTheme {
        bool operator==(const ToggleTheme&) const = default;
    };
    struct NicknameChanged {
        std::string text;
        bool operator==(const NicknameChanged&) const = default;
    };
    struct NetworkSelected {
        std::string name;
        bool operator==(const NetworkSelected&) const = default;
    };
    struct OpenServerEditor {
        bool operator==(const OpenServerEditor&) const = default;
    };
    struct CloseServerEditor {
        bool operator==(const CloseServerEditor&) const = default;
    };
    struct OpenSettings {
        bool operator==(const OpenSettings&) const = default;
    };
    struct CloseSettings {
        bool operator==(const CloseSettings&) const = default;
    };
    struct OpenAbout {
        bool operator==(const OpenAbout&) const = default;
    };
    struct CloseAbout {
        bool operator==(const CloseAbout&) const = default;
    };
    struct NewNetwork {
        bool operator==(const NewNetwork&) const = default;
    };
    struct ValidateForm {
        bool operator==(const ValidateForm&) const = default;
    };
    struct ApplyForm {
        bool operator==(const ApplyForm&) const = default;
    };
    struct SaveForm {
        bool operator==(const SaveForm&) const = default;
    };
    struct FormNameChanged {
        std::string text;
        bool operator==(const FormNameChanged&) const = default;
    };
    struct FormHostChanged {
        std::string text;
        bool operator==(const FormHostChanged&) const = default;
    };
    struct FormPortChanged {
        std::string text;
        bool operator==(const FormPortChanged&) const = default;
    };
    struct FormTransportSelected {
        config::TransportKind transport = config::TransportKind::TlsTcp;
        bool operator==(const FormTransportSelected&) const = default;
    };
    struct FormNicknameChanged {
        std::string text;
        bool operator==(const FormNicknameChanged&) const = default;
    };
    struct FormUsernameChanged {
        std::string text;
        bool operator==(const FormUsernameChanged&) const = default;
    };
    struct FormRealnameChanged {
        std::string text;
        bool operator==(const FormRealnameChanged&) const = default;
    };
    struct FormAutoJoinChanged {
        std::string text;
        bool operator==(const FormAutoJoinChanged&) const = default;
    };
    struct DensitySelected {
        UiDensity density = UiDensity::Compact;
        bool operator==(const DensitySelected&) const = default;
    };
    struct LogDetailSelected {
        LogDetail detail = LogDetail::Normal;
        bool operator==(const LogDetailSelected&) const = default;
    };
    struct LanguageSelected {
        Language language = Language::Spanish;
        bool operator==(const LanguageSelected&) const = default;
    };
    struct ChatFontIncreased {
        bool operator==(const ChatFontIncreased&) const = default;
    };
    struct ChatFontDecreased {
        bool operator==(const ChatFontDecreased&) const = default;
    };
    struct UiFontIncreased {
        bool operator==(const UiFontIncreased&) const = default;
    };
    struct UiFontDecreased {
        bool operator==(const UiFontDecreased&) const = default;
    };
    struct ToggleTimestamps {
        bool operator==(const ToggleTimestamps&) const = default;
    };
    struct ToggleJoinsParts {
        bool operator==(const ToggleJoinsParts&) const = default;
    };
    struct ToggleNotices {
        bool operator==(const ToggleNotices&) const = default;
    };
    struct ToggleConfirmClose {
        bool operator==(const ToggleConfirmClose&) const = default;
    };
    struct ToggleShowLog {
        bool operator==(const ToggleShowLog&) const = default;
    };
    struct ToggleChannelList {
        bool operator==(const ToggleChannelList&) const = default;
    };
    struct ChannelFilterChanged {
        std::string text;
        bool operator==(const ChannelFilterChanged&) const = default;
    };
    struct ToggleLogPanel {
        bool operator==(const ToggleLogPanel&) const = default;
    };
    struct Connect {
        bool operator==(const Connect&) const = default;
    };
    struct Disconnect {
        bool operator==(const Disconnect&) const = default;
    };
    struct SelectBuffer {
        BufferKey key;
        bool operator==(const SelectBuffer&) const = default;
    };
    struct JoinInputChanged {
        std::string text;
        bool operator==(const JoinInputChanged&) const = default;
    };
    struct JoinFromInput {
        bool operator==(const JoinFromInput&) const = default;
    };
    struct CloseBuffer {
        BufferKey key;
        bool operator==(const CloseBuffer&) const = default;
    };
    struct OpenPrivate {
        std::string nick;
        bool operator==(const OpenPrivate&) const = default;
    };
    struct InputChanged {
        std::string text;
        bool operator==(const InputChanged&) const = default;
    };
    struct SubmitInput {
        bool operator==(const SubmitInput&) const = default;
    };
    struct ListChannels {
        bool operator==(const ListChannels&) const = default;
    };
    struct JoinChannel {
        std::string channel;
        bool operator==(const JoinChannel&) const = default;
    };
    // Where the sidebar's and the users panel's lists stand: they build only
    // the entries near what shows.
    struct SidebarScrolled {
        ui::ScrollPosition position;
        bool operator==(const SidebarScrolled&) const = default;
    };
    struct UsersScrolled {
        ui::ScrollPosition position;
        bool operator==(const UsersScrolled&) const = default;
    };

    using Variant = std::variant<Tick, Event, ToggleTheme, NicknameChanged, NetworkSelected, OpenServerEditor,
                                 CloseServerEditor, OpenSettings, CloseSettings, OpenAbout, CloseAbout, NewNetwork,
                                 ValidateForm, ApplyForm, SaveForm, FormNameChanged, FormHostChanged,
                                 FormPortChanged, FormTransportSelected, FormNicknameChanged,
                                 FormUsernameChanged, FormRealnameChanged, FormAutoJoinChanged, DensitySelected,
                                 LogDetailSelected, LanguageSelected, ChatFontIncreased, ChatFontDecreased,
                                 UiFontIncreased, UiFontDecreased, ToggleTimestamps, ToggleJoinsParts,
                                 ToggleNotices, ToggleConfirmClose, ToggleShowLog, ToggleChannelList,
                                 ChannelFilterChanged, ToggleLogPanel, Connect, Disconnect, SelectBuffer,
                                 JoinInputChanged, JoinFromInput, CloseBuffer, OpenPrivate, InputChanged,
                                 SubmitInput, ListChannels, JoinChannel, SidebarScrolled, UsersScrolled,
                                 CommandNotSent>;

    Variant value;

    UiMessage() = default;
    // Any alternative converts, so a view writes UiMessage::Connect{} where a message goes.
    template <class T>
        requires std::is_constructible_v<Variant, T&&> && (!std::is_same_v<std::remove_cvref_t<T>, UiMessage>)
    UiMessage(T&& alternative) : value(std::forward<T>(alternative)) {}

    bool operator==(const UiMessage&) const = default;
};

// The 49 actions and ticks, the two list positions the backend reports and
// the runtime's answer to a send.
static_assert(std::variant_size_v<UiMessage::Variant> == 52);

}  // namespace velorin::gui

#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace velorin::gui {

// In the order of the language picker.
enum class Language {
    Spanish,
    English,
    Russian,
    German,
    Catalan,
    Basque,
    Italian,
    Chinese,
    Japanese,
    French,
    Portuguese,
};

inline constexpr std::size_t language_count = 11;

inline constexpr std::array<Language, language_count> all_languages = {
    Language::Spanish, Language::English, Language::Russian, Language::German,
    Language::Catalan, Language::Basque,  Language::Italian, Language::Chinese,
    Language::Japanese, Language::French, Language::Portuguese,
};

// The name the picker shows, always written in the language itself.
[[nodiscard]] std::string_view language_name(Language language) noexcept;

// The code stored in the settings file ("es-ES", "en-US", ...).
[[nodiscard]] std::string_view language_code(Language language) noexcept;

// Exact, case-sensitive match of a stored code.
[[nodiscard]] std::optional<Language> language_from_code(std::string_view code) noexcept;

// One key per translated interface text; every language has a text for every key.
enum class TextKey {
    Settings,
    Servers,
    SwitchToLight,
    SwitchToDark,
    Connect,
    Disconnect,
    Connected,
    Connecting,
    Reconnecting,
    Disconnecting,
    Disconnected,
    Join,
    ChannelPlaceholder,
    ListChannels,
    ListHint,
    Networks,
    Buffers,
    PrivateChats,
    EditServers,
    Buffer,
    Pending,
    Private,
    NoConversation,
    MessageTo,
    SelectBufferHint,
    Send,
    TechnicalLog,
    ReadyToConnect,
    WelcomeHint,
    // What the welcome card says while a connection is under way.
    WelcomeConnecting,
    WelcomeReconnecting,
    WelcomeConnected,
    WelcomeDisconnecting,
    // A template: {} stands for the seconds until the next connection attempt.
    NoticeNextAttempt,
    // Templates: {} stands for a failure's own text.
    NoticeConnectionFailed,
    NoticeConnectionLost,
    NoticeConfigNotLoaded,
    NoticeConfigNotSaved,
    NoticeSettingsNotSaved,
    NoticeSettingsNotLoaded,
    NoTopic,
    NoServer,
    NoTransport,
    Server,
    Channels,
    Users,
    Info,
    List,
    Close,
    FilterChannel,
    Appearance,
    CurrentTheme,
    Density,
    ChatFont,
    UiFont,
    Chat,
    ShowTimestamps,
    ShowJoinsParts,
    ShowNotices,
    ConfirmBufferClose,
    Advanced,
    ShowTechnicalLog,
    VisibleLogLines,
    Language,
    ConfigureServer,
    General,
    Identity,
    Connection,
    Network,
    Nick,
    ServerField,
    Port,
    SecureTransport,
    User,
    RealName,
    AutojoinChannels,
    New,
    NewNetwork,
    ValidateConfig,
    Cancel,
    Apply,
    Save,
    Joined,
    Joining,
    Leaving,
    NoResults,
    ChannelKind,
    PrivateKind,
    Home,
    EmptyBuffer,
    NoConfig,
    System,
    Me,
    HasJoined,
    HasLeft,
    HasDisconnectedFrom,
    IsNow,
    // A template: {nick}, {channel} and {by} stand for the kicked, the channel and who kicked.
    WasKicked,
    // Templates of the other event lines, slots as their names say.
    KickedYou,
    HasQuit,
    TopicChanged,
    TopicCleared,
    SetsMode,
    ConnectionLost,
    ConnectionBack,
    // A channel the user is not in (kicked): its tag, and what the composer says there.
    NotJoined,
    NotJoinedHint,
    NoNamesReceived,
    SelectChannel,
    Operators,
    Voiced,
    Dark,
    Light,
    On,
    Off,
    About,
    AppName,
    AboutTagline,
    AboutAuthor,
    Version,
    Transports,
    TransportsHint,
    ProfileDescription,
    // Lines held back to keep to the server's pace (the status bar).
    Unsent,
    // A template: {count} stands for the most characters the composer holds.
    ComposerFull,
    // A template: {lines} and {max} stand for the lines of the text and the most sent at once.
    TooManyLines,
    // Templates of what the server answered, slots as their names say.
    CannotJoin,
    IsAway,
    InvitesYou,
    // Why the server ended the link: {text} stands for its own words, {by}
    // for who killed; for NicknamesRefused {text} lists the nicknames.
    LinkClosedByServer,
    LinkKilled,
    LinkPasswordRefused,
    LinkBanned,
    LinkNicknamesRefused,
    // What to do after an ending the client does not retry.
    NoRetryPassword,
    NoRetryBanned,
    NoRetryNicknames,
    // Enter without a connection: the line stays in the composer.
    ComposerNotConnected,
};

inline constexpr std::size_t text_key_count = 138;

// A view of constant text that lives for the whole run; no allocation, no failure.
[[nodiscard]] std::string_view translate(Language language, TextKey key) noexcept;

}  // namespace velorin::gui

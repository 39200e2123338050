// The start-up sequence of the main window's load step: skin file, settings
// of the companion web service, service folder, App credentials, the
// start-up version check, sample pictures and a left-over file. It runs
// before the window is first shown; each step goes on after its own errors.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace rivulo {

class AppContext;

// What the subsystems that build on the shell plug into the sequence.
struct StartupHooks {
  // Receives the skin file path for the caption bar and the three borders,
  // whether or not the file exists.
  std::function<void(const QString& skinPath)> skin;
  // The start-up version check; false when the updater was started and the
  // application ends. StartupVersionCheck when empty.
  std::function<bool(AppContext&)> versionCheck;
};

// What the sequence leaves for the front-end to show.
struct StartupResult {
  // False only when the version check started the updater: start-up ended
  // there and the application is to close.
  bool goesOn = true;
  // The service's test item, when its settings page was read: the address
  // box shows it instead of its example.
  std::optional<QString> testItem;
};

// Runs the whole sequence.
StartupResult RunStartup(AppContext& ctx, const StartupHooks& hooks = {});

// "<folder>/skin.jss".
QString SkinPath(const AppContext& ctx);

// The credential page for an hour of the local clock (0 to 23), with the
// "?" that precedes the random query: "/copy_app_1.htm?" for 0 to 8,
// "/copy_app_2.htm?" for 9 and 10, "/copy_app_3.htm?" for 11 to 18,
// "/copy_app_4.htm?" for 19 to 23.
QString CredentialPageForHour(int hour);

// The version check of the start-up: offers a newer published version and
// starts the updater when the user agrees. False only when the updater was
// started: the application is to end.
bool StartupVersionCheck(AppContext& ctx);

}  // namespace rivulo

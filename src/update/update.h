// The version check and the self-update: the companion web service publishes
// the current version ("s_ver.txt"), the updater program ("upsoft.jpg") and
// its detached signature ("upsoft.sig"). The check runs at start-up and on
// the user's request; when the user agrees, the updater is made sure of,
// verified, started, and the application ends (its caller closes the
// windows).
//
// An updater is started only when its signature verifies with the
// publisher's public key (setting update/public_key): one downloaded now, and
// one already on disk, which keeps its signature beside it as "upsoft.sig".
// Without a key no updater is started at all.
#pragma once

#include <QString>
#include <functional>

namespace rivulo {

class Config;
class Http;
class Prompts;

// The version of this program.
constexpr double kInstalledVersion = 3.8;

// Starts `program` as a process of its own in `folder`, without arguments,
// and does not wait for it; false when it could not be started.
using ProgramStarter = std::function<bool(const QString& program, const QString& folder)>;
bool StartDetachedProgram(const QString& program, const QString& folder);

// What the version check needs of the running program.
struct UpdateContext {
  Http& http;
  const Config& config;
  QString folder;  // the application folder
  Prompts& prompts;
  ProgramStarter start;
};

// A version number written with one decimal ("0.0"): 3.86 gives "3.9", 4
// gives "4.0".
QString VersionText(double version);

// The published version: "s_ver.txt" of the primary host, with the long
// wait. `text` is its "0.0" form when the answer reads as a number, else
// empty (no answer, or not a number).
struct PublishedVersion {
  QString text;
  bool newer = false;  // compared with the installed version as numbers
};
PublishedVersion FetchPublishedVersion(UpdateContext& ctx);

// Why an updater was not started.
enum class UpdaterProblem {
  None,
  NoPublicKey,     // update/public_key is empty or not a key
  NoSignature,     // the service publishes no signature, or none lies beside the file
  DownloadFailed,  // no updater could be downloaded
  BadSignature,    // the file does not match its signature (deleted)
  TooLarge,        // the file on disk exceeds update/max_updater_bytes
  NotStarted,      // verified, but the system did not start it
};

struct UpdaterStart {
  bool started = false;
  bool downloaded = false;  // false: the verified file on disk was used
  UpdaterProblem problem = UpdaterProblem::None;
};

// Makes sure "upsoft.exe" is in the application folder (downloaded through
// a temporary name when missing), verifies it, marks it executable and
// starts it. An unverified file is deleted and never started.
UpdaterStart StartUpdater(UpdateContext& ctx);

enum class UpdateDecision {
  NotOffered,  // nothing newer (start-up only)
  Declined,    // the user answered Cancel
  Started,     // the updater runs: the application is to end
  Failed,      // the updater could not be started; the user was told
};

struct UpdateCheck {
  PublishedVersion published;
  UpdateDecision decision = UpdateDecision::NotOffered;
  UpdaterStart updater;
};

// At start-up: offers the update only when the published version is newer.
UpdateCheck CheckForUpdateAtStart(UpdateContext& ctx);
// On the user's request: offers the update when it is newer and a forced
// reinstall otherwise.
UpdateCheck CheckForUpdateOnRequest(UpdateContext& ctx);

}  // namespace rivulo

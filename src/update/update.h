// The version check and the self-update: the companion web service publishes
// the current version ("s_ver.txt"), the updater program ("upsoft.jpg") and
// the publisher's signed statement about it ("upsoft.sig"). The check runs at
// start-up and on the user's request; when the user agrees, the updater is
// made sure of, verified, started, and the application ends (its caller
// closes the windows).
//
// An updater is started only when its statement verifies with the
// publisher's public key (setting update/public_key), names this program and
// the published version, that version is not older than this program's, and
// the updater's bytes have the stated digest. Without a key no update is
// offered. What is started is a private copy written from the verified bytes
// (updater_files.h), never the file in the application folder, which may be
// swapped at any moment; a link, FIFO or other non-regular file at
// "upsoft.exe" or "upsoft.sig" is refused, never followed.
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

// Whether update/public_key holds a key: without one no updater can ever
// be started.
bool HasUpdateKey(const Config& config);

// Why an updater was not started.
enum class UpdaterProblem {
  None,
  NoPublicKey,         // update/public_key is empty or not a key
  NoPublishedVersion,  // the service published no version to match
  OlderVersion,        // the version is older than this program's
  NotRegularFile,      // a link, FIFO, folder or device at upsoft.exe or upsoft.sig
  NoSignature,         // no statement published (none, or not in its form)
  OldSignature,        // a signature of the bytes alone, naming no version
  BadSignature,        // the statement does not verify with the key
  OtherProgram,        // the statement is about another program's updater
  OtherVersion,        // the statement names another version than the published one
  Altered,             // the updater's bytes are not the stated ones
  DownloadFailed,      // no whole answer within the long wait
  TooLarge,            // past update/max_updater_bytes, or web/picture_bytes when downloaded
  NotCopied,           // the private copy could not be written
  NotStarted,          // verified, but the system did not start it
};

struct UpdaterStart {
  bool started = false;
  bool downloaded = false;  // false: the verified file on disk was used
  UpdaterProblem problem = UpdaterProblem::None;
  QString program;  // the copy that was started (or refused to start)
  QString reason;   // one line on the problem, for a command's standard error
};

// Makes sure a verified updater of the published version is at hand: the
// file "upsoft.exe" in the application folder with its statement
// "upsoft.sig" when they verify, else the service's, downloaded and
// verified, then stored there in their place. Its private copy is started
// in the application folder. Nothing that did not verify is started; an
// updater file that does not verify is replaced, not deleted.
UpdaterStart StartUpdater(UpdateContext& ctx, const PublishedVersion& published);

enum class UpdateDecision {
  NotOffered,   // nothing newer (start-up only)
  Unavailable,  // no update/public_key: nothing was asked; the user was told why
  Declined,     // the user answered Cancel
  Started,      // the updater runs: the application is to end
  Failed,       // the updater could not be started; the user was told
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
// The same with the published version already read.
UpdateCheck OfferUpdateOnRequest(UpdateContext& ctx, const PublishedVersion& published);

}  // namespace rivulo

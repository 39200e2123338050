// A host that serves a folder of plain files, as a static web server does:
// the request path names a file below the folder, the bytes are sent as
// stored, the query is ignored. Used for the companion web service's
// generated site.
#pragma once

#include <QString>

namespace sandbox {

class LoopbackServer;

// Serves `folder` for every GET that no exact route of `server` takes
// (register exact routes first; call before Start()). A path ending in "/"
// names its "index.html". A missing file, a folder, or a path that would
// leave `folder` answers 404 with a small HTML page, as a web server would.
void ServeFolder(LoopbackServer& server, const QString& folder);

}  // namespace sandbox

/*
 * Builds and appends --log lines. Open hashes the HEX file and checks the log path, and only when
 * both succeed does it keep the path, which makes Active true. Each line leads with time, file and
 * hash, followed by the box's BoxResultJson fields.
 */
#include "tools/kxload/boxes/DownloadLog.h"

#include "tools/kxload/boxes/Sha256.h"
#include "tools/kxload/platform/LogFile.h"

namespace kxload {

std::string DownloadLog::Open(const std::string& path, const std::string& file) {
    // Hashing comes first, so an unreadable HEX file is reported before the log path is checked.
    const std::optional<std::string> sha256 = FileSha256(file);
    if (!sha256) return "cannot read " + file;
    if (std::string problem = CheckAppendable(path); !problem.empty()) return problem;
    path_ = path;
    file_ = file;
    sha256_ = *sha256;
    return "";
}

std::string DownloadLog::Line(const BoxResult& result) const {
    return JsonObject()
        .Text("time", UtcIsoTime(result.finished))
        .Text("file", file_)
        .Text("sha256", sha256_)
        .Merge(BoxResultJson(result))
        .Json();
}

std::string DownloadLog::Append(const BoxResult& result) const {
    return AppendWholeLine(path_, Line(result));
}

}  // namespace kxload
